/*
 * Builds route command lines and hands each to execSystemProgram, which runs route in the tool's
 * place. Host commands write their few arguments directly; quarter and half routes share
 * SplittedRouteCommand::execute, which picks the network from a table and lets
 * PrepareRouteArguments put the list together. Routing prefers the longest prefix, so a /32 host
 * route beats the /2 quarters, and these beat the /1 halves, which take the traffic once the
 * quarters are gone.
 */
#include "helper-tool/routecommands.h"

#include "helper-tool/output.h"
#include "helper-tool/prepareroutearguments.h"
#include "helper-tool/systemprograms.h"

#include <vector>

using SystemPrograms::Program;

namespace {

// The trace of a host route: a marker line on standard output, the route
// arguments one per line on standard error.
void traceHostRoute(const std::vector<std::string>& arguments)
{
    Output::toStdout("hostroute\n");
    for (const std::string& argument : arguments)
        Output::toStderr(argument + "\n");
}

const char* const IPv4Quarters[] = {"0.0.0.0", "64.0.0.0", "128.0.0.0", "192.0.0.0"};
const char* const IPv6Quarters[] = {"0000::", "4000::", "8000::", "C000::"};
// Two /1 networks, split by the top bit of the address.
const char* const IPv4Halves[] = {"0.0.0.0", "128.0.0.0"};
const char* const IPv6Halves[] = {"0000::", "8000::"};

} // namespace

ProtectHostCommand::ProtectHostCommand(const std::string& ipAddress, const std::string& gateway)
    : m_ipAddress(ipAddress)
    , m_gateway(gateway)
{
}

ProtectHostCommand::~ProtectHostCommand() = default;

int ProtectHostCommand::execute()
{
    const std::vector<std::string> arguments = {"add", m_ipAddress + "/32", m_gateway};
    // The trace has to come first, because a successful start does not return here.
    traceHostRoute(arguments);
    execSystemProgram(Program::Route, arguments);
    // Reached only when execSystemProgram returns, so it stands for a failure to start route.
    return -1;
}

ReleaseHostCommand::ReleaseHostCommand(const std::string& ipAddress)
    : m_ipAddress(ipAddress)
{
}

ReleaseHostCommand::~ReleaseHostCommand() = default;

int ReleaseHostCommand::execute()
{
    execSystemProgram(Program::Route, {"delete", m_ipAddress + "/32"});
    return -1;
}

ProtectHostIPv6Command::ProtectHostIPv6Command(const std::string& ipAddress,
                                               const std::string& gateway)
    : m_ipAddress(ipAddress)
    , m_gateway(gateway)
{
}

ProtectHostIPv6Command::~ProtectHostIPv6Command() = default;

int ProtectHostIPv6Command::execute()
{
    // The IPv6 form needs -inet6 and the full 128-bit prefix to name a single host.
    const std::vector<std::string> arguments = {"add", "-inet6", m_ipAddress + "/128", m_gateway};
    traceHostRoute(arguments);
    execSystemProgram(Program::Route, arguments);
    return -1;
}

ReleaseHostIPv6Command::ReleaseHostIPv6Command(const std::string& ipAddress)
    : m_ipAddress(ipAddress)
{
}

ReleaseHostIPv6Command::~ReleaseHostIPv6Command() = default;

int ReleaseHostIPv6Command::execute()
{
    execSystemProgram(Program::Route, {"delete", "-inet6", m_ipAddress + "/128"});
    return -1;
}

SplittedRouteCommand::SplittedRouteCommand(bool add, Family family, Kind kind,
                                           const std::string& gateway,
                                           const std::string& interfaceName, int index)
    : m_add(add)
    , m_family(family)
    , m_kind(kind)
    , m_gateway(gateway)
    , m_interfaceName(interfaceName)
    , m_index(index)
{
}

SplittedRouteCommand::~SplittedRouteCommand() = default;

int SplittedRouteCommand::execute()
{
    const bool quarter = m_kind == Kind::Quarter;
    const bool v6 = m_family == Family::IPv6;
    // Checked before the tables are read: an index of 3 is valid for a quarter but lies past the
    // end of a half table.
    if (m_index < 1 || m_index > (quarter ? 4 : 2))
        return -1;
    const int slot = m_index - 1;
    const std::string network = quarter ? (v6 ? IPv6Quarters[slot] : IPv4Quarters[slot])
                                        : (v6 ? IPv6Halves[slot] : IPv4Halves[slot]);
    PrepareRouteArguments::Blackhole routeKind = PrepareRouteArguments::Default;
    std::string gateway = m_gateway;
    // A half route is added through loopback, whatever gateway was stored. On removal the stored
    // gateway is kept, which is empty for the half classes below.
    if (!quarter && m_add)
        gateway = v6 ? "::1" : "127.0.0.1";
    if (!quarter)
        routeKind = v6 ? PrepareRouteArguments::Unreachable : PrepareRouteArguments::BlackholeRoute;

    const PrepareRouteArguments route(
        m_add ? PrepareRouteArguments::Add : PrepareRouteArguments::Delete,
        v6 ? PrepareRouteArguments::IPv6 : PrepareRouteArguments::IPv4, network, quarter ? 2 : 1,
        gateway, m_interfaceName, routeKind);
    execSystemProgram(Program::Route, route.getArgumentsList());
    return -1;
}

Add4SplittedRouteToGateway::Add4SplittedRouteToGateway(const std::string& gateway, int index)
    : SplittedRouteCommand(true, Family::IPv4, Kind::Quarter, gateway, "", index)
{
}

Add4SplittedRouteToInterface::Add4SplittedRouteToInterface(const std::string& interfaceName,
                                                           int index)
    : SplittedRouteCommand(true, Family::IPv4, Kind::Quarter, "", interfaceName, index)
{
}

// Neither gateway nor interface is set, so the same removal fits a quarter added either way.
Remove4SplittedRoute::Remove4SplittedRoute(int index)
    : SplittedRouteCommand(false, Family::IPv4, Kind::Quarter, "", "", index)
{
}

Add4SplittedIPv6RouteToGateway::Add4SplittedIPv6RouteToGateway(const std::string& gateway,
                                                               int index)
    : SplittedRouteCommand(true, Family::IPv6, Kind::Quarter, gateway, "", index)
{
}

Add4SplittedIPv6RouteToInterface::Add4SplittedIPv6RouteToInterface(
    const std::string& interfaceName, int index)
    : SplittedRouteCommand(true, Family::IPv6, Kind::Quarter, "", interfaceName, index)
{
}

Remove4SplittedIPv6Route::Remove4SplittedIPv6Route(int index)
    : SplittedRouteCommand(false, Family::IPv6, Kind::Quarter, "", "", index)
{
}

AddSimpleSplittedRouteToBlackhole::AddSimpleSplittedRouteToBlackhole(int index)
    : SplittedRouteCommand(true, Family::IPv4, Kind::Half, "", "", index)
{
}

// The removal still carries -blackhole, since execute sets the kind for halves whether they are
// added or deleted; only the loopback gateway is dropped.
RemoveSimpleSplittedRouteToBlackhole::RemoveSimpleSplittedRouteToBlackhole(int index)
    : SplittedRouteCommand(false, Family::IPv4, Kind::Half, "", "", index)
{
}

AddSimpleSplittedIPV6RouteToUnreachable::AddSimpleSplittedIPV6RouteToUnreachable(int index)
    : SplittedRouteCommand(true, Family::IPv6, Kind::Half, "", "", index)
{
}

RemoveSimpleSplittedIPV6RouteToUnreachable::RemoveSimpleSplittedIPV6RouteToUnreachable(int index)
    : SplittedRouteCommand(false, Family::IPv6, Kind::Half, "", "", index)
{
}
