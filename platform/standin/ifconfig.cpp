// Stand-in for ifconfig: what was set on each interface, in the table
// "interfaces", one fact a line:
//   <interface> \t up
//   <interface> \t mtu \t <mtu>
//   <interface> \t inet \t <address> \t <destination> \t <netmask>
//   <interface> \t inet6 \t <address> \t <prefix length>
// Inside a test's namespace every change is also made there through
// iproute2, on the interface of that name.

#include "platform/standin/iproute.h"
#include "platform/standin/netaddress.h"
#include "platform/standin/standinmain.h"

#include <arpa/inet.h>
#include <cstdio>
#include <sstream>

namespace {

using Table = std::vector<std::vector<std::string>>;

// Returns the failing exit status, so that a caller can print the usage and leave in one
// statement.
int usage()
{
    std::fprintf(stderr,
                 "usage: ifconfig interface address_family [address [dest_address]] [parameters]\n");
    return 1;
}

// Runs ip; on failure reports in ifconfig's words.
bool ip(const std::string& interface, const std::vector<std::string>& arguments,
        bool existingIsFine = false)
{
    std::string output;
    if (runIp(arguments, output) == 0)
        return true;
    // With existingIsFine, adding an address the interface already has counts as done, so the same
    // setup command can be repeated.
    if (existingIsFine && output.find("File exists") != std::string::npos)
        return true;
    if (output.find("Cannot find device") != std::string::npos)
        std::fprintf(stderr, "ifconfig: interface %s does not exist\n", interface.c_str());
    else
        std::fprintf(stderr, "ifconfig: %s", output.empty() ? "failed\n" : output.c_str());
    return false;
}

// The address as the namespace has it on the interface ("10.8.0.2 peer
// 10.8.0.1/32" or "fd00::2/64"), so that it can be deleted exactly.
bool findInNamespace(const std::string& interface, const NetAddress& address,
                     std::vector<std::string>& form)
{
    const bool v6 = address.family == AF_INET6;
    std::string output;
    // With -o, ip prints each address on one line, so a peer is found on the same line as its
    // address.
    if (runIp({v6 ? "-6" : "-4", "-o", "addr", "show", "dev", interface}, output) != 0)
        return false;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            // Skips words up to the family keyword; the second half of the condition then moves on
            // to the address after it.
            if (word != (v6 ? "inet6" : "inet") || !(words >> word))
                continue;
            // "fd00::2/64" is cut to "fd00::2". An address followed by a peer has no slash, and
            // substr then keeps the whole word.
            const std::string local = word.substr(0, word.find('/'));
            // Both sides are compared as NetAddress writes them, not as the user or ip spelled
            // them.
            if (NetAddress::parse(local).toString() != address.toString())
                continue;
            // The word is kept with its prefix length, because the delete command is built from it
            // as it stands.
            form = {word};
            std::string next;
            if (words >> next && next == "peer" && words >> next)
                form.insert(form.end(), {"peer", next});
            return true;
        }
    }
    return false;
}

// Without an address every row of that key goes, as "up" and "mtu" need; with one, only that
// address's rows go. Rows must have at least three columns when an address is given, which the
// padding in run() ensures.
void removeFacts(Table& facts, const std::string& interface, const std::string& key,
                 const std::string& address = std::string())
{
    // erase() returns the row after the removed one, so only the other branch steps forward.
    for (auto row = facts.begin(); row != facts.end();) {
        if ((*row)[0] == interface && (*row)[1] == key && (address.empty() || (*row)[2] == address))
            row = facts.erase(row);
        else
            ++row;
    }
}

bool hasFact(const Table& facts, const std::string& interface, const std::string& key,
             const std::string& address)
{
    for (const auto& row : facts) {
        if (row[0] == interface && row[1] == key && row[2] == address)
            return true;
    }
    return false;
}

// Takes an address off the interface: in the namespace when changes apply
// there, and from the facts. False, with ifconfig's message, when it fails.
bool deleteAddress(Table& facts, const std::string& interface, const std::string& text, bool v6,
                   bool inNamespace)
{
    const NetAddress address = NetAddress::parse(text, v6 ? AF_INET6 : AF_INET);
    if (!address.valid()) {
        std::fprintf(stderr, "ifconfig: bad address\n");
        return false;
    }
    const std::string key = v6 ? "inet6" : "inet";
    std::vector<std::string> form;
    // Inside a namespace the interface itself decides whether the address is there, and the table
    // is not asked. Elsewhere the table is all there is.
    const bool known = inNamespace ? findInNamespace(interface, address, form)
                                   : hasFact(facts, interface, key, address.toString());
    if (!known) {
        std::fprintf(stderr, "ifconfig: ioctl (%s): Can't assign requested address\n",
                     v6 ? "SIOCDIFADDR_IN6" : "SIOCDIFADDR");
        return false;
    }
    if (inNamespace) {
        std::vector<std::string> command = {v6 ? "-6" : "-4", "addr", "del"};
        command.insert(command.end(), form.begin(), form.end());
        command.insert(command.end(), {"dev", interface});
        if (!ip(interface, command))
            return false;
    }
    // Reached only once ip has succeeded, so a refused delete leaves the fact in place. The change
    // is in memory until run() writes the table.
    removeFacts(facts, interface, key, address.toString());
    return true;
}

// Reads the whole table, makes the one change the arguments ask for, and writes the table back.
// Each change is made in the namespace first, and any failure returns before the write, so the
// stored table then stays as it was.
int run(StandinState& state, const std::vector<std::string>& args)
{
    if (args.size() < 2 || !isInterfaceName(args[0]))
        return usage();
    const std::string& interface = args[0];
    const bool inNamespace = state.namespaceMode();
    Table facts;
    if (!state.readTable("interfaces", facts)) {
        std::fprintf(stderr, "ifconfig: the interface table cannot be read\n");
        return 1;
    }
    // Five columns is the widest row, that of "inet". Padding the shorter ones lets removeFacts()
    // and hasFact() index the address column of an "up" row, which has only two.
    for (auto& row : facts)
        row.resize(5);

    if (args.size() == 2 && args[1] == "up") {
        // <interface> up
        if (inNamespace && !ip(interface, {"link", "set", "dev", interface, "up"}))
            return 1;
        // Removing the old row first keeps a single "up" row however often the command is run.
        removeFacts(facts, interface, "up");
        facts.push_back({interface, "up"});
    } else if (args.size() == 3 && args[1] == "mtu") {
        // <interface> mtu <n>
        int mtu = 0;
        if (!parseNumber(args[2], 1, 65535, mtu)) {
            std::fprintf(stderr, "ifconfig: mtu: bad value\n");
            return 1;
        }
        if (inNamespace && !ip(interface, {"link", "set", "dev", interface, "mtu", args[2]}))
            return 1;
        removeFacts(facts, interface, "mtu");
        facts.push_back({interface, "mtu", std::to_string(mtu)});
    } else if (args.size() == 6 && args[3] == "netmask" && args[5] == "up") {
        // <interface> <address> <destination> netmask <mask> up
        const NetAddress address = NetAddress::parse(args[1], AF_INET);
        const NetAddress destination = NetAddress::parse(args[2], AF_INET);
        const int prefix = maskToPrefix(args[4]);
        if (!address.valid() || !destination.valid() || prefix < 0) {
            std::fprintf(stderr, "ifconfig: bad address\n");
            return 1;
        }
        // The link is brought up only if the address was added or was already there.
        if (inNamespace
            && (!ip(interface,
                    {"-4", "addr", "add", address.toString(), "peer",
                     destination.toString() + "/" + std::to_string(prefix), "dev", interface},
                    true)
                || !ip(interface, {"link", "set", "dev", interface, "up"})))
            return 1;
        // Only the row of this same address is replaced; other addresses on the interface keep
        // theirs.
        removeFacts(facts, interface, "inet", address.toString());
        removeFacts(facts, interface, "up");
        // The mask is stored as it was typed, while ip is given its prefix length.
        facts.push_back({interface, "inet", address.toString(), destination.toString(), args[4]});
        facts.push_back({interface, "up"});
    } else if (args.size() == 3 && args[1] == "delete") {
        // <interface> delete <address>
        if (!deleteAddress(facts, interface, args[2], false, inNamespace))
            return 1;
    } else if (args.size() == 4 && args[1] == "inet6" && args[3] == "up") {
        // <interface> inet6 <address>/<prefix> up
        NetAddress address;
        int prefix = 0;
        // A well-formed IPv4 address with a prefix is refused here too.
        if (!parseCidr(args[2], address, prefix) || address.family != AF_INET6) {
            std::fprintf(stderr, "ifconfig: bad address\n");
            return 1;
        }
        const std::string cidr = address.toString() + "/" + std::to_string(prefix);
        if (inNamespace
            && (!ip(interface, {"-6", "addr", "add", cidr, "dev", interface}, true)
                || !ip(interface, {"link", "set", "dev", interface, "up"})))
            return 1;
        removeFacts(facts, interface, "inet6", address.toString());
        removeFacts(facts, interface, "up");
        facts.push_back({interface, "inet6", address.toString(), std::to_string(prefix)});
        facts.push_back({interface, "up"});
    } else if (args.size() == 4 && args[1] == "inet6" && args[2] == "delete") {
        // <interface> inet6 delete <address>
        if (!deleteAddress(facts, interface, args[3], true, inNamespace))
            return 1;
    } else {
        return usage();
    }

    // Takes the padding off again before writing: an "up" row shrinks from five columns back to
    // two. The interface and key columns are never dropped.
    for (auto& row : facts) {
        while (row.size() > 2 && row.back().empty())
            row.pop_back();
    }
    if (!state.writeTable("interfaces", facts)) {
        std::fprintf(stderr, "ifconfig: the interface table cannot be written\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "ifconfig", run);
}
