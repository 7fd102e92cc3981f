// Stand-in for networksetup: the network services with their enabled flag
// and static DNS servers, kept in the table "services":
//   <service name> \t Enabled|Disabled \t <server>,<server>,...

#include "platform/standin/netaddress.h"
#include "platform/standin/standinmain.h"

#include <cerrno>
#include <cstdio>

namespace {

using Table = std::vector<std::vector<std::string>>;

bool loadServices(const StandinState& state, Table& services)
{
    if (!state.readTable("services", services))
        return false;
    std::string probe;
    // The defaults apply only when the table came back empty and its file cannot be read either,
    // so a file that exists but is empty means no services at all. They are not stored here; they
    // reach the file with the first command that saves.
    if (services.empty() && !state.readFile("services", probe)) {
        // A machine that nobody has set up yet.
        services = {{"Ethernet", "Enabled", ""},
                    {"Wi-Fi", "Enabled", ""},
                    {"Thunderbolt Bridge", "Disabled", ""}};
    }
    // Later code indexes the flag and the servers without checking. A short row gets empty fields,
    // and fields past the third are dropped, also from the file at the next save.
    for (auto& row : services)
        row.resize(3);
    return true;
}

// The result points into the table itself, so a caller changes the row in place and then saves the
// whole table. It stays good only while no row is added or removed. Of two rows with one name, the
// first wins.
std::vector<std::string>* findService(Table& services, const std::string& name)
{
    for (auto& row : services) {
        if (row[0] == name)
            return &row;
    }
    return nullptr;
}

int notRecognized(const std::string& name)
{
    std::printf("%s is not a recognized network service.\n** Error: The parameters were not valid.\n",
                name.c_str());
    return 4;
}

int save(const StandinState& state, const Table& services)
{
    if (!state.writeTable("services", services)) {
        // errno has to be read before another call can change it. EFBIG is told apart because the
        // size of the table is then the cause; other failures are reported as missing privileges.
        if (errno == EFBIG) {
            std::fprintf(stderr, "networksetup: the service table would grow past %zu bytes and could not "
                                 "be read back; nothing was changed\n",
                         StandinState::MaxStateFileSize);
            return 4;
        }
        std::printf("** Error: You cannot set network settings without admin privileges.\n");
        return 14;
    }
    return 0;
}

int run(StandinState& state, const std::vector<std::string>& args)
{
    Table services;
    // The table is loaded before the command is looked at, so an unreadable one fails every
    // command, even an unsupported one.
    if (!loadServices(state, services)) {
        std::fprintf(stderr, "networksetup: the service table cannot be read\n");
        return 1;
    }

    if (args.size() == 1 && args[0] == "listallnetworkservices") {
        std::printf("An asterisk (*) denotes that a network service is disabled.\n");
        for (const auto& row : services)
            std::printf("%s%s\n", row[1] == "Disabled" ? "*" : "", row[0].c_str());
        return 0;
    }
    if (args.size() == 2 && args[0] == "getdnsservers") {
        const auto* service = findService(services, args[1]);
        if (!service)
            return notRecognized(args[1]);
        if ((*service)[2].empty()) {
            std::printf("There aren't any DNS Servers set on %s.\n", args[1].c_str());
            return 0;
        }
        for (const std::string& server : splitFields((*service)[2], ','))
            std::printf("%s\n", server.c_str());
        return 0;
    }
    if (args.size() >= 3 && args[0] == "setdnsservers") {
        auto* service = findService(services, args[1]);
        if (!service)
            return notRecognized(args[1]);
        std::string servers;
        // "empty" clears the list only when it stands alone. Next to other servers it is parsed as
        // an address and refused.
        if (!(args.size() == 3 && args[2] == "empty")) {
            for (size_t i = 2; i < args.size(); ++i) {
                // The row is changed only after every argument has parsed, so one bad address
                // leaves the stored list as it was.
                const NetAddress address = NetAddress::parse(args[i]);
                if (!address.valid()) {
                    std::printf("%s is not a valid IP address.\n** Error: The parameters were not valid.\n",
                                args[i].c_str());
                    return 4;
                }
                // toString gives the canonical text, so 2001:DB8:0::1 is kept as 2001:db8::1. It
                // never contains a comma, which lets getdnsservers split the list at commas again.
                servers += (servers.empty() ? "" : ",") + address.toString();
            }
        }
        (*service)[2] = servers;
        return save(state, services);
    }
    if (args.size() == 3 && args[0] == "-setnetworkserviceenabled"
        && (args[2] == "on" || args[2] == "off")) {
        auto* service = findService(services, args[1]);
        if (!service)
            return notRecognized(args[1]);
        (*service)[1] = args[2] == "on" ? "Enabled" : "Disabled";
        return save(state, services);
    }
    // The flag is printed as stored. A row that had no flag in the file prints an empty line here
    // and is listed without an asterisk.
    if (args.size() == 2 && args[0] == "-getnetworkserviceenabled") {
        const auto* service = findService(services, args[1]);
        if (!service)
            return notRecognized(args[1]);
        std::printf("%s\n", (*service)[1].c_str());
        return 0;
    }
    // A known command with the wrong number of arguments ends here too, as does an enable request
    // with a word other than on or off.
    std::fprintf(stderr, "networksetup: unsupported command line\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "networksetup", run);
}
