#include "platform/standin/pfenforcement.h"

#include "platform/standin/iproute.h"
#include "platform/standin/netaddress.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The script last applied with success, after a line naming the namespace
// it was applied in.
constexpr const char* AppliedRecord = "pf.applied";

// Which namespace this is, in words no other namespace has had since the
// machine started: the boot, and the namespace's cookie. The inode number
// that names the state directory does not do: the kernel hands it to a
// later namespace, which may then find an older one's files. Empty when the
// kernel cannot tell.
std::string namespaceIdentity()
{
    std::string boot;
    if (!readBounded("/proc/sys/kernel/random/boot_id", 64, boot))
        return std::string();
    while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' '))
        boot.pop_back();
    if (boot.empty() || boot.find('\n') != std::string::npos)
        return std::string();
#ifdef SO_NETNS_COOKIE
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    std::uint64_t cookie = 0;
    socklen_t size = sizeof cookie;
    const bool known = ::getsockopt(fd, SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) == 0
        && size == sizeof cookie && cookie != 0;
    ::close(fd);
    if (!known)
        return std::string();
    return "boot " + boot + " netns " + std::to_string(cookie) + "\n";
#else
    return std::string();
#endif
}

std::vector<std::string> words(const std::string& rule)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start < rule.size()) {
        size_t end = rule.find(' ', start);
        if (end == std::string::npos)
            end = rule.size();
        if (end > start)
            list.push_back(rule.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

// One pf rule as an nftables statement; empty for anything else.
std::string statement(const std::string& rule)
{
    const std::vector<std::string> w = words(rule);
    if (w.size() == 4 && w[0] == "block" && w[1] == "out" && w[2] == "on" && isInterfaceName(w[3]))
        return "oifname \"" + w[3] + "\" drop";
    if (w.size() == 6 && w[0] == "pass" && w[1] == "out" && w[2] == "from" && w[3] == "any" && w[4] == "to") {
        NetAddress address;
        int prefix = 0;
        const size_t slash = w[5].find('/');
        if (slash == std::string::npos) {
            address = NetAddress::parse(w[5]);
            prefix = address.bits();
        } else if (!parseCidr(w[5], address, prefix)) {
            return std::string();
        }
        if (!address.valid())
            return std::string();
        return std::string(address.family == AF_INET ? "ip" : "ip6") + " daddr " + address.toString() + "/"
            + std::to_string(prefix) + " accept";
    }
    return std::string();
}

std::string tableRemoval()
{
    const std::string table = std::string("table inet ") + PfEnforcement::TableName;
    // Made, then deleted: the deletion never fails for a missing table, and
    // the whole file is one transaction.
    return table + "\ndelete " + table + "\n";
}

// The table with `rules`, made where there is none.
std::string tableCreation(const std::vector<std::string>& rules)
{
    if (rules.empty())
        return std::string();
    std::string text = std::string("table inet ") + PfEnforcement::TableName
        + " {\n\tchain output {\n\t\ttype filter hook output priority 0; policy accept;\n";
    // pf lets the last matching rule decide; nftables the first.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        const std::string line = statement(*rule);
        if (!line.empty())
            text += "\t\t" + line + "\n";
    }
    text += "\t}\n}\n";
    return text;
}

} // namespace

namespace PfEnforcement {

bool apply(const StandinState& state, const std::vector<std::string>& rules)
{
    if (!state.namespaceMode())
        return true;
    // The whole script replaces the table in one transaction; with no rules
    // it only removes it. Every pfctl call brings the table in line, though
    // most change nothing in force (a load while pf is disabled, a rule file
    // loaded again): an nft transaction is worth skipping when this
    // namespace's kernel took this very script last.
    const std::string creation = tableCreation(rules);
    const std::string text = tableRemoval() + creation;
    const std::string identity = namespaceIdentity();
    std::string applied;
    const bool known = !identity.empty() && state.readFile(AppliedRecord, applied);
    if (known && applied == identity + text)
        return true;
    // Any deletion makes the kernel wait for its readers to finish with the
    // old rules, about 20 ms however small the table. Where this namespace
    // is known to have no table, the new one is only made.
    const bool noTable = known && applied == identity + tableRemoval();
    // Until nft has taken the new script, nothing is known to be in force.
    if (!state.removeFile(AppliedRecord)) {
        std::fprintf(stderr, "pfctl: cannot write the rules in force\n");
        return false;
    }
    const std::string file = "pf.nft";
    if (!state.writeFile(file, noTable ? creation : text)) {
        std::fprintf(stderr, "pfctl: cannot write the rules in force\n");
        return false;
    }
    std::string output;
    const int status = runProgram(STANDIN_NFT_PROGRAM, {"-f", state.directory() + "/" + file}, output);
    if (status != 0) {
        std::fprintf(stderr, "pfctl: the rules in force cannot be applied: %s\n", output.c_str());
        return false;
    }
    // Without the record, the next call only applies the script again.
    if (!identity.empty())
        state.writeFile(AppliedRecord, identity + text);
    return true;
}

} // namespace PfEnforcement
