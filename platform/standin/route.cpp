// Stand-in for route: the routes it was asked to add, in the table "routes":
//   inet|inet6 \t <network>/<prefix> \t <gateway> \t <interface> \t unicast|blackhole|reject
// Outside a test's namespace the table starts with a small home network
// (default route through 192.168.1.1 on en0) and is all there is; inside
// one, every change is also made in the namespace over its routing socket,
// the default route is read from there, and routes whose interface has
// gone leave the table, as the system drops them with their interface.

#include "platform/standin/iproute.h"
#include "platform/standin/netaddress.h"
#include "platform/standin/netlinkroute.h"
#include "platform/standin/standinmain.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <net/if.h>
#include <sstream>

namespace {

using Table = std::vector<std::vector<std::string>>;

// Positions of the fields in a table row. loadRoutes pads or cuts rows to five fields, so these
// indexes are in range in any table it has returned.
enum Column { Family, Destination, Gateway, Interface, Type };

const Table HomeNetwork = {
    {"inet", "0.0.0.0/0", "192.168.1.1", "en0", "unicast"},
    {"inet", "192.168.1.0/24", "", "en0", "unicast"},
    {"inet", "127.0.0.0/8", "127.0.0.1", "lo0", "unicast"},
};

// What parseRequest understood of the command line. For an add, at most one of gateway and
// interface is given, and at least one must be, even with -blackhole or -reject; a delete carries
// neither.
struct Request
{
    bool add = false;
    bool inet6 = false;
    NetAddress network;
    int prefix = 0;
    bool hasGateway = false;
    // Kept as NetAddress prints it, not as typed, and empty for a route given by interface.
    std::string gateway;
    std::string interface;
    std::string type = "unicast";
};

// Returns 64, while a request that was understood but failed gives 1, so a caller can tell the two
// apart.
int usage()
{
    std::fprintf(stderr,
                 "usage: route [-dnqtv] command [[modifiers] args]\n"
                 "commands: add, delete, get\n");
    return 64;
}

// Fills `routes` with the table as it stands now: read, defaulted, padded to full rows and, in a
// namespace, rid of routes whose device is gone. False only when the state cannot be read or the
// pruned table cannot be stored.
bool loadRoutes(const StandinState& state, Table& routes)
{
    if (!state.readTable("routes", routes))
        return false;
    // readTable gives an empty table both for a missing file and for an empty one. The probe tells
    // them apart: once every route has been deleted the file exists, and the home network must not
    // come back.
    std::string probe;
    if (routes.empty() && !state.namespaceMode() && !state.readFile("routes", probe))
        routes = HomeNetwork;
    // A line with fewer fields gets empty ones at its end, so the lookups by Column below never
    // run past a row.
    for (auto& row : routes)
        row.resize(5);
    if (state.namespaceMode()) {
        // The namespace's kernel dropped the routes of a device that went
        // (a tunnel's, when its program ended): so does the table.
        const auto gone = std::remove_if(routes.begin(), routes.end(), [](const std::vector<std::string>& row) {
            // if_nametoindex gives 0 for a name the kernel does not know. Blackhole and reject
            // rows name lo0 only as a filler, so they are kept whatever devices exist.
            return row[Type] == "unicast" && !row[Interface].empty()
                && ::if_nametoindex(row[Interface].c_str()) == 0;
        });
        if (gone != routes.end()) {
            routes.erase(gone, routes.end());
            // Stored at once, and only when something was dropped, so the pruning lasts even if
            // the request that follows is refused.
            if (!state.writeTable("routes", routes))
                return false;
        }
    }
    return true;
}

// add|delete [-inet6] <network>/<prefix> [<gateway> | -interface <name>] [-blackhole|-reject]
bool parseRequest(const std::vector<std::string>& args, Request& request, std::string& error)
{
    // The first argument is read unchecked: run calls change only when it is "add" or "delete". On
    // false, an empty `error` means the form was wrong and change prints the usage; otherwise
    // `error` holds the report.
    size_t i = 0;
    request.add = args[i++] == "add";
    if (i < args.size() && args[i] == "-inet6") {
        request.inet6 = true;
        ++i;
    }
    if (i >= args.size())
        return false;
    const std::string& destination = args[i++];
    if (!parseCidr(destination, request.network, request.prefix)
        || request.network.family != (request.inet6 ? AF_INET6 : AF_INET)) {
        error = "bad address: " + destination;
        return false;
    }
    if (!request.network.isNetwork(request.prefix)) {
        error = "bad address: " + destination;
        return false;
    }
    if (i < args.size() && args[i] == "-interface") {
        if (i + 1 >= args.size() || !isInterfaceName(args[i + 1])) {
            error = "bad interface name";
            return false;
        }
        request.interface = args[i + 1];
        i += 2;
    } else if (i < args.size() && args[i] != "-blackhole" && args[i] != "-reject") {
        // Parsed in the destination's family, so an IPv6 route cannot be given an IPv4 gateway.
        const NetAddress gateway =
            NetAddress::parse(args[i], request.inet6 ? AF_INET6 : AF_INET);
        if (!gateway.valid()) {
            error = "bad address: " + args[i];
            return false;
        }
        request.hasGateway = true;
        request.gateway = gateway.toString();
        ++i;
    }
    if (i < args.size() && (args[i] == "-blackhole" || args[i] == "-reject")) {
        request.type = args[i] == "-blackhole" ? "blackhole" : "reject";
        ++i;
    }
    if (i != args.size())
        return false;
    if (request.add && !request.hasGateway && request.interface.empty()) {
        error = "must specify a gateway or an interface";
        return false;
    }
    // A delete names its route by destination, and by -blackhole or -reject if wanted.
    if (!request.add && (request.hasGateway || !request.interface.empty()))
        return false;
    return true;
}

// The key of a route within its family. change compares it with the Destination column as plain
// text, so rows must be stored in exactly this form.
std::string destinationText(const Request& request)
{
    return request.network.toString() + "/" + std::to_string(request.prefix);
}

// "net 0.0.0.0" or "host 203.0.113.7", as route reports them.
std::string reportName(const Request& request)
{
    return std::string(request.prefix == request.network.bits() ? "host " : "net ")
        + request.network.toString();
}

// The interface a gateway is reached through: the longest recorded route
// that covers it and leads somewhere (not a black hole), else what the
// namespace says.
std::string interfaceFor(const Table& routes, const NetAddress& gateway, bool inNamespace)
{
    // Below every real prefix, so that a default route, with prefix 0, can still be chosen.
    int best = -1;
    std::string name;
    for (const auto& row : routes) {
        NetAddress network;
        int prefix = 0;
        if (row[Type] != "unicast" || row[Interface].empty() || !parseCidr(row[Destination], network, prefix))
            continue;
        if (prefix > best && network.contains(prefix, gateway)) {
            best = prefix;
            name = row[Interface];
        }
    }
    if (!name.empty() || !inNamespace)
        return name;
    return NetlinkRoute::outputInterface(gateway);
}

// Makes the change in the kernel and reports a refusal the way change does outside a namespace:
// the reason on both standard error and standard output, and status 1.
int applyInNamespace(const Request& request)
{
    NetlinkRoute::RouteChange change;
    change.add = request.add;
    change.destination = request.network;
    change.prefix = request.prefix;
    change.kind = request.type == "blackhole" ? NetlinkRoute::RouteKind::Blackhole
        : request.type == "reject"            ? NetlinkRoute::RouteKind::Unreachable
                                              : NetlinkRoute::RouteKind::Unicast;
    // Only an added unicast route needs a next hop. With a gateway the interface is left unset;
    // for the other kinds, and for a delete, neither is passed on.
    if (request.add && request.type == "unicast") {
        if (request.hasGateway)
            change.gateway = NetAddress::parse(request.gateway, request.network.family);
        else
            change.interface = request.interface;
    }
    const int error = NetlinkRoute::apply(change);
    if (error == 0)
        return 0;
    const char* reason = "unknown error";
    if (error == EEXIST)
        reason = "File exists";
    else if (error == ESRCH || error == ENOENT)
        reason = "not in table";
    else if (error == ENETUNREACH)
        reason = "Network is unreachable";
    else if (error == ENODEV)
        reason = "No such device";
    std::fprintf(stderr, "route: writing to routing socket: %s\n", reason);
    std::printf("%s %s: %s\n", request.add ? "add" : "delete", reportName(request).c_str(), reason);
    return 1;
}

// Carries out an add or delete. The kernel, or outside a namespace the recorded table, decides
// first; the table is rewritten only after that, so a refused request leaves the recorded routes
// as loadRoutes gave them.
int change(StandinState& state, const std::vector<std::string>& args)
{
    Request request;
    std::string error;
    if (!parseRequest(args, request, error)) {
        if (error.empty())
            return usage();
        std::fprintf(stderr, "route: %s\n", error.c_str());
        return 1;
    }
    Table routes;
    if (!loadRoutes(state, routes)) {
        std::fprintf(stderr, "route: the route table cannot be read\n");
        return 1;
    }
    const std::string family = request.inet6 ? "inet6" : "inet";
    const std::string destination = destinationText(request);
    auto existing = routes.end();
    // An add looks for any row with its destination, whatever the type. A delete with -blackhole
    // or -reject matches only a row of that type, while a plain delete takes the first of any
    // type.
    for (auto row = routes.begin(); row != routes.end(); ++row) {
        if ((*row)[Family] == family && (*row)[Destination] == destination
            && (request.add || request.type == "unicast" || (*row)[Type] == request.type)) {
            existing = row;
            break;
        }
    }

    const bool inNamespace = state.namespaceMode();
    if (inNamespace) {
        if (const int status = applyInNamespace(request))
            return status;
    } else if (request.add == (existing != routes.end())) {
        // Reached when an add finds its destination already recorded, or a delete finds none: both
        // sides of the comparison are then equal.
        const char* reason = request.add ? "File exists" : "not in table";
        std::fprintf(stderr, "route: writing to routing socket: %s\n", reason);
        std::printf("%s %s: %s\n", request.add ? "add" : "delete", reportName(request).c_str(),
                    reason);
        return 1;
    }

    // In a namespace the kernel may accept an add the table already has a row for; the new row
    // replaces it. The old one goes before interfaceFor runs, so it cannot decide how the new
    // gateway is reached.
    if (existing != routes.end())
        routes.erase(existing);
    std::string via;
    if (request.add) {
        std::string interface = request.interface;
        if (request.type != "unicast")
            interface = "lo0";
        else if (request.hasGateway)
            interface = interfaceFor(routes, NetAddress::parse(request.gateway), inNamespace);
        routes.push_back({family, destination, request.gateway, interface, request.type});
        via = request.hasGateway ? request.gateway : request.interface;
    }
    if (!state.writeTable("routes", routes)) {
        std::fprintf(stderr, "route: the route table cannot be written\n");
        return 1;
    }
    if (request.add)
        std::printf("add %s: gateway %s\n", reportName(request).c_str(), via.c_str());
    else
        std::printf("delete %s\n", reportName(request).c_str());
    return 0;
}

// Prints the IPv4 default route in the layout of route's own output, or reports "not in table"
// with status 1, which is also the answer when ip fails.
int getDefault(const StandinState& state)
{
    std::string gateway;
    std::string interface;
    bool found = false;
    if (state.namespaceMode()) {
        std::string output;
        if (runIp({"-4", "route", "show", "default"}, output) == 0) {
            std::istringstream line(output.substr(0, output.find('\n')));
            std::string word;
            while (line >> word) {
                found = found || word == "default";
                if (word == "via")
                    line >> gateway;
                else if (word == "dev")
                    line >> interface;
            }
        }
    } else {
        Table routes;
        if (loadRoutes(state, routes)) {
            for (const auto& row : routes) {
                if (row[Family] == "inet" && row[Destination] == "0.0.0.0/0" && row[Type] == "unicast") {
                    found = true;
                    gateway = row[Gateway];
                    interface = row[Interface];
                    break;
                }
            }
        }
    }
    if (!found) {
        std::fprintf(stderr, "route: writing to routing socket: not in table\n");
        return 1;
    }
    std::printf("   route to: default\n"
                "destination: default\n"
                "       mask: default\n");
    // A default route straight onto an interface has no gateway: this line is left out, and
    // GATEWAY is missing from the flags below.
    if (!gateway.empty())
        std::printf("    gateway: %s\n", gateway.c_str());
    std::printf("  interface: %s\n"
                "      flags: <UP,%sDONE,STATIC,PRCLONING>\n"
                " recvpipe  sendpipe  ssthresh  rtt,msec    rttvar  hopcount      mtu     expire\n"
                "       0         0         0         0         0         0      1500         0 \n",
                interface.c_str(), gateway.empty() ? "" : "GATEWAY,");
    return 0;
}

int run(StandinState& state, const std::vector<std::string>& args)
{
    if (args.size() == 3 && args[0] == "-n" && args[1] == "get" && args[2] == "default")
        return getDefault(state);
    if (!args.empty() && (args[0] == "add" || args[0] == "delete"))
        return change(state, args);
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return standinMain(argc, argv, "route", run);
}
