#include "platform/standin/pfenforcement.h"

#include "platform/standin/iproute.h"
#include "platform/standin/netaddress.h"

#include <arpa/inet.h>
#include <cstdio>

namespace {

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

} // namespace

namespace PfEnforcement {

std::string script(const std::vector<std::string>& rules)
{
    const std::string table = std::string("table inet ") + TableName;
    // Made, then deleted: the deletion never fails for a missing table, and
    // the whole file is one transaction.
    std::string text = table + "\ndelete " + table + "\n";
    if (rules.empty())
        return text;
    text += table + " {\n\tchain output {\n\t\ttype filter hook output priority 0; policy accept;\n";
    // pf lets the last matching rule decide; nftables the first.
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        const std::string line = statement(*rule);
        if (!line.empty())
            text += "\t\t" + line + "\n";
    }
    text += "\t}\n}\n";
    return text;
}

bool apply(const StandinState& state, const std::vector<std::string>& rules)
{
    if (!state.namespaceMode())
        return true;
    const std::string file = "pf.nft";
    if (!state.writeFile(file, script(rules))) {
        std::fprintf(stderr, "pfctl: cannot write the rules in force\n");
        return false;
    }
    std::string output;
    const int status = runProgram(STANDIN_NFT_PROGRAM, {"-f", state.directory() + "/" + file}, output);
    if (status != 0) {
        std::fprintf(stderr, "pfctl: the rules in force cannot be applied: %s\n", output.c_str());
        return false;
    }
    return true;
}

} // namespace PfEnforcement
