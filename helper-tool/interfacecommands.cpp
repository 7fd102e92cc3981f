/*
 * Turns each command object into one argument list for networksetup, route or ifconfig. The
 * constructors just store their values, except that of InterfaceCommand, which translates its
 * state and may throw. execute() then builds the list and passes it to execSystemProgram, which
 * puts the program in the tool's place. The -1 after each call is therefore reached only if that
 * call comes back, and no further step can follow a successful one.
 */
#include "helper-tool/interfacecommands.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/systemprograms.h"

using SystemPrograms::Program;

// The state is translated while the object is built, so a bad one throws here and no command with
// an illegal state ever reaches execute().
InterfaceCommand::InterfaceCommand(const std::string& interfaceName, const std::string& state)
    : m_interfaceName(interfaceName)
    , m_state(check_state(state))
{
}

InterfaceCommand::~InterfaceCommand() = default;

// The match is exact: "Up" or an empty string throws as well.
std::string InterfaceCommand::check_state(const std::string& state)
{
    if (state == "up")
        return "on";
    if (state == "down")
        return "off";
    throw IllegalArgumentException("state", state);
}

int InterfaceCommand::execute()
{
    // networksetup works on network services, so the name is one such as "Wi-Fi", not a device
    // such as en0.
    execSystemProgram(Program::NetworkSetup,
         {"-setnetworkserviceenabled", m_interfaceName, m_state});
    return -1;
}

CheckInterfaceStateCommand::CheckInterfaceStateCommand(const std::string& interfaceName)
    : m_interfaceName(interfaceName)
{
}

CheckInterfaceStateCommand::~CheckInterfaceStateCommand() = default;

int CheckInterfaceStateCommand::execute()
{
    execSystemProgram(Program::NetworkSetup,
         {"-getnetworkserviceenabled", m_interfaceName});
    return -1;
}

CheckDefaultRouteCommand::CheckDefaultRouteCommand() = default;
CheckDefaultRouteCommand::~CheckDefaultRouteCommand() = default;

int CheckDefaultRouteCommand::execute()
{
    // -n keeps route from looking up names for the addresses, so the answer is numeric and does
    // not wait for DNS.
    execSystemProgram(Program::Route, {"-n", "get", "default"});
    return -1;
}

SetDnsServerCommand::SetDnsServerCommand(const std::string& networkService,
                                         const std::vector<std::string>& dns)
    : m_networkService(networkService)
    , m_dns(dns)
{
}

SetDnsServerCommand::~SetDnsServerCommand() = default;

int SetDnsServerCommand::execute()
{
    std::vector<std::string> arguments = {"setdnsservers", m_networkService};
    // Each server becomes an argument of its own, in the given order: two servers make a list of
    // four. With no servers the list ends after the service name.
    arguments.insert(arguments.end(), m_dns.begin(), m_dns.end());
    execSystemProgram(Program::NetworkSetup, arguments);
    return -1;
}

SetInterfaceUp::SetInterfaceUp(const std::string& interfaceName)
    : m_interfaceName(interfaceName)
{
}

SetInterfaceUp::~SetInterfaceUp() = default;

int SetInterfaceUp::execute()
{
    execSystemProgram(Program::Ifconfig, {m_interfaceName, "up"});
    return -1;
}

SetIPv4Address::SetIPv4Address(const std::string& interfaceName, const std::string& address,
                               const std::string& mask, const std::string& gateway)
    : m_interfaceName(interfaceName)
    , m_address(address)
    , m_mask(mask)
    , m_gateway(gateway)
{
}

SetIPv4Address::~SetIPv4Address() = default;

int SetIPv4Address::execute()
{
    // The gateway stands where ifconfig expects the far end of a
    // point-to-point link.
    execSystemProgram(Program::Ifconfig,
         {m_interfaceName, m_address, m_gateway, "netmask", m_mask, "up"});
    return -1;
}

DeleteIPv4Address::DeleteIPv4Address(const std::string& interfaceName, const std::string& address)
    : m_interfaceName(interfaceName)
    , m_address(address)
{
}

DeleteIPv4Address::~DeleteIPv4Address() = default;

int DeleteIPv4Address::execute()
{
    execSystemProgram(Program::Ifconfig, {m_interfaceName, "delete", m_address});
    return -1;
}

SetIPv6Address::SetIPv6Address(const std::string& interfaceName, const std::string& address,
                               int maskInInteger)
    : m_interfaceName(interfaceName)
    , m_address(address)
    , m_maskInInteger(maskInInteger)
{
}

SetIPv6Address::~SetIPv6Address() = default;

int SetIPv6Address::execute()
{
    // IPv6 takes the prefix length joined to the address: fe80::1 with 64 becomes the single
    // argument "fe80::1/64".
    execSystemProgram(Program::Ifconfig,
         {m_interfaceName, "inet6", m_address + "/" + std::to_string(m_maskInInteger), "up"});
    return -1;
}

DeleteIPv6Address::DeleteIPv6Address(const std::string& interfaceName, const std::string& address)
    : m_interfaceName(interfaceName)
    , m_address(address)
{
}

DeleteIPv6Address::~DeleteIPv6Address() = default;

int DeleteIPv6Address::execute()
{
    // "inet6" has to be named first, since ifconfig otherwise reads the address as IPv4.
    execSystemProgram(Program::Ifconfig,
         {m_interfaceName, "inet6", "delete", m_address});
    return -1;
}

SetInterfaceMtuCommand::SetInterfaceMtuCommand(const std::string& interfaceName, int mtu)
    : m_interfaceName(interfaceName)
    , m_mtu(mtu)
{
}

SetInterfaceMtuCommand::~SetInterfaceMtuCommand() = default;

int SetInterfaceMtuCommand::execute()
{
    execSystemProgram(Program::Ifconfig,
         {m_interfaceName, "mtu", std::to_string(m_mtu)});
    return -1;
}
