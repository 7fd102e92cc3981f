// The tool's openvpn configuration check, judged by a model of how openvpn
// 2.6 reads a configuration: what the check accepted must read in openvpn
// as the check read it, and the copy openvpn gets must hold nothing that
// runs a program, loads code, writes a file or reads a file other than the
// copies the tool handed over.

#include "helper-tool/openvpnconfigcheck.h"
#include "support/fuzzcheck.h"
#include "support/openvpnmodel.h"

#include <algorithm>
#include <set>

namespace {

using OpenVpnConfigCheck::Directive;
using OpenVpnModel::Option;

// What openvpn runs, loads, writes or reads by a name of its own choosing.
const std::set<std::string> Forbidden = {
    "up", "down", "down-pre", "up-restart", "route-up", "route-pre-down", "ipchange",
    "tls-verify", "client-connect", "client-disconnect", "learn-address",
    "auth-user-pass-verify", "tls-crypt-v2-verify", "plugin", "script-security", "iproute",
    "config", "cd", "chroot", "writepid", "log", "log-append", "status", "replay-persist",
    "management", "management-client", "daemon", "syslog", "tmp-dir", "client-config-dir",
    "ifconfig-pool-persist", "dh", "tls-export-cert", "genkey", "secret",
    "auth-gen-token-secret", "pkcs11-providers", "engine", "providers", "capath", "dev-node",
    "ignore-unknown-option", "service", "dns-updown", "management-external-key",
    "management-external-cert", "crl-verify-dir",
};

// Options whose word at the index names a file openvpn opens.
const std::vector<std::pair<std::string, size_t>> FileWords = {
    {"ca", 1}, {"cert", 1}, {"key", 1}, {"extra-certs", 1}, {"pkcs12", 1}, {"tls-auth", 1},
    {"tls-crypt", 1}, {"tls-crypt-v2", 1}, {"crl-verify", 1}, {"auth-user-pass", 1},
    {"http-proxy-user-pass", 1}, {"askpass", 1}, {"http-proxy", 3}, {"socks-proxy", 3},
};

std::set<std::string> g_handed;

void judge(const std::vector<std::string>& words, bool isInline, const std::string& where)
{
    FUZZ_CHECK(!words.empty(), where);
    const std::string& name = words[0];
    if (!isInline && name == "setenv" && words.size() >= 3 && words[1] == "opt") {
        judge(std::vector<std::string>(words.begin() + 2, words.end()), false, where + " (setenv opt)");
        return;
    }
    FUZZ_CHECK(Forbidden.count(name) == 0, where + ": " + name);
    if (name == "setenv" && words.size() >= 2)
        FUZZ_CHECK(words[1] != "FORWARD_COMPATIBLE", where + ": setenv FORWARD_COMPATIBLE");
    if (name == "crl-verify")
        FUZZ_CHECK(words.size() < 3 || words[2] != "dir", where + ": crl-verify dir");
    if (isInline)
        return;
    for (const auto& [fileName, index] : FileWords) {
        if (name != fileName || words.size() <= index)
            continue;
        const std::string& file = words[index];
        if (name == "http-proxy" && (file == "auto" || file == "auto-nct"))
            continue;
        FUZZ_CHECK(g_handed.count(file) == 1, where + ": " + name + " reads " + file);
    }
}

void judgeAll(const std::vector<Option>& options, const std::string& where)
{
    for (const Option& option : options) {
        judge(option.words, option.isInline, where);
        judgeAll(option.children, where + " in <connection>");
    }
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The tool's directives and openvpn's options are the same reading.
void same(const std::vector<Directive>& directives, const std::vector<Option>& options,
          const std::string& what)
{
    FUZZ_CHECK(directives.size() == options.size(),
               what + ": " + std::to_string(directives.size()) + " directives, openvpn reads "
                   + std::to_string(options.size()));
    for (size_t i = 0; i < directives.size(); ++i) {
        const Directive& d = directives[i];
        const Option& o = options[i];
        const std::string where = what + ", directive " + std::to_string(i + 1);
        FUZZ_CHECK(d.isBlock == o.isInline, where + ": block");
        FUZZ_CHECK(d.words == o.words, where + ": words differ from openvpn's");
        if (d.isBlock && d.words[0] == "connection")
            same(d.children, o.children, where + " <connection>");
        else if (d.isBlock)
            FUZZ_CHECK(joined(d.lines) == o.content, where + ": inline content");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > OpenVpnConfigCheck::MaxConfigSize)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<Directive> directives;
    std::string reason;
    const bool parsed = OpenVpnConfigCheck::parse(text, directives, reason);
    if (parsed) {
        // What the tool judged is what openvpn would have read.
        const OpenVpnModel::Result original = OpenVpnModel::read(text);
        FUZZ_CHECK(original.ok, "openvpn refuses what the tool read: " + original.problem);
        same(directives, original.options, "original");
        // Its writer gives the same reading back.
        std::vector<Directive> again;
        FUZZ_CHECK(OpenVpnConfigCheck::parse(OpenVpnConfigCheck::write(directives), again, reason),
                   reason);
        FUZZ_CHECK(again == directives, "written directives read back differently");
    }

    g_handed.clear();
    int next = 3;
    const auto handOver = [&next](const std::string& name, std::string& path) {
        // Refuse some names, so refusal paths are fuzzed too.
        if (name.find("unreadable") != std::string::npos)
            return false;
        path = "/dev/fd/" + std::to_string(next++);
        g_handed.insert(path);
        return true;
    };
    std::string copy;
    const bool accepted = OpenVpnConfigCheck::checkedCopy(text, handOver, copy, reason);
    if (!accepted)
        return 0;
    FUZZ_CHECK(parsed, "accepted what does not parse");
    const OpenVpnModel::Result result = OpenVpnModel::read(copy);
    FUZZ_CHECK(result.ok, "openvpn refuses the checked copy: " + result.problem);
    judgeAll(result.options, "checked copy");
    FUZZ_CHECK(result.options.size() == directives.size(), "the copy has other directives");
    return 0;
}
