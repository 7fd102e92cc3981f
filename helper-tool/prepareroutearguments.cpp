#include "helper-tool/prepareroutearguments.h"

#include "helper-tool/output.h"

namespace {

void warn(const std::string& what, const std::string& fallback)
{
    Output::toStdout("Warning: unknown switch case while preparing arguments for Route command ("
                     + what + ").\n");
    Output::toStdout("Use default value: " + fallback + "\n");
}

} // namespace

PrepareRouteArguments::PrepareRouteArguments(Operation operation, IPContext context,
                                             const std::string& network, int prefixLength,
                                             const std::string& gateway,
                                             const std::string& interfaceName, Blackhole kind)
    : m_operation(operation)
    , m_context(context)
    , m_network(network)
    , m_prefixLength(prefixLength)
    , m_gateway(gateway)
    , m_interfaceName(interfaceName)
    , m_kind(kind)
{
}

std::vector<std::string> PrepareRouteArguments::getArgumentsList() const
{
    std::vector<std::string> arguments;
    switch (m_operation) {
    case Add:
        arguments.push_back("add");
        break;
    case Delete:
        arguments.push_back("delete");
        break;
    default:
        // An unknown operation falls back to delete, so a bad value cannot install a route.
        warn("add/delete", "delete");
        arguments.push_back("delete");
        break;
    }
    switch (m_context) {
    case IPv4:
        break;
    case IPv6:
        arguments.push_back("-inet6");
        break;
    default:
        // No flag is added, which makes the list the same as for IPv4.
        warn("IPv4/IPv6", "IPv4");
        break;
    }
    arguments.push_back(m_network + "/" + std::to_string(m_prefixLength));
    // A gateway wins over an interface name when both are set; with neither, no next hop follows
    // the destination.
    if (!m_gateway.empty()) {
        arguments.push_back(m_gateway);
    } else if (!m_interfaceName.empty()) {
        arguments.push_back("-interface");
        arguments.push_back(m_interfaceName);
    }
    switch (m_kind) {
    case BlackholeRoute:
        arguments.push_back("-blackhole");
        break;
    case Unreachable:
        arguments.push_back("-reject");
        break;
    case Default:
        break;
    default:
        warn("blackhole/unreachable/default", "default");
        break;
    }
    return arguments;
}
