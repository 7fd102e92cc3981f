/*
 * Declares the network commands, which share one pattern: the constructor copies the values it is
 * given, and execute() turns them into the arguments of one program. Nothing on the system changes
 * before execute(), and since that gives the process away, one run of the tool carries out one
 * command.
 */
#pragma once

#include "helper-tool/command.h"

#include <string>
#include <vector>

// Network services, the default route, DNS servers, interface addresses and
// the MTU: each command runs networksetup, route or ifconfig in the tool's
// place.

class InterfaceCommand : public AbstractExecCommand
{
public:
    InterfaceCommand(const std::string& interfaceName, const std::string& state);
    ~InterfaceCommand() override;
    int execute() override;
    // "up" → "on", "down" → "off"; anything else is illegal.
    static std::string check_state(const std::string& state);

private:
    // A network service name, as networksetup expects.
    std::string m_interfaceName;
    // Already in networksetup's words: "on" or "off", not the caller's "up" or "down".
    std::string m_state;
};

// Changes nothing; networksetup itself prints the answer.
class CheckInterfaceStateCommand : public AbstractExecCommand
{
public:
    explicit CheckInterfaceStateCommand(const std::string& interfaceName);
    ~CheckInterfaceStateCommand() override;
    int execute() override;

private:
    std::string m_interfaceName;
};

// Needs no values, as it asks for the one default route.
class CheckDefaultRouteCommand : public AbstractExecCommand
{
public:
    CheckDefaultRouteCommand();
    ~CheckDefaultRouteCommand() override;
    int execute() override;
};

class SetDnsServerCommand : public AbstractExecCommand
{
public:
    SetDnsServerCommand(const std::string& networkService, const std::vector<std::string>& dns);
    ~SetDnsServerCommand() override;
    int execute() override;

private:
    std::string m_networkService;
    // Order matters: the servers are passed on as they stand here.
    std::vector<std::string> m_dns;
};

// Names a device for ifconfig, unlike InterfaceCommand, which switches a whole network service.
class SetInterfaceUp : public AbstractExecCommand
{
public:
    explicit SetInterfaceUp(const std::string& interfaceName);
    ~SetInterfaceUp() override;
    int execute() override;

private:
    std::string m_interfaceName;
};

class SetIPv4Address : public AbstractExecCommand
{
public:
    SetIPv4Address(const std::string& interfaceName, const std::string& address,
                   const std::string& mask, const std::string& gateway);
    ~SetIPv4Address() override;
    int execute() override;

private:
    std::string m_interfaceName;
    std::string m_address;
    std::string m_mask;
    // Passed to ifconfig ahead of the mask, right after the address.
    std::string m_gateway;
};

class DeleteIPv4Address : public AbstractExecCommand
{
public:
    DeleteIPv4Address(const std::string& interfaceName, const std::string& address);
    ~DeleteIPv4Address() override;
    int execute() override;

private:
    std::string m_interfaceName;
    // Tells ifconfig which address to remove; the interface's others stay.
    std::string m_address;
};

class SetIPv6Address : public AbstractExecCommand
{
public:
    SetIPv6Address(const std::string& interfaceName, const std::string& address, int maskInInteger);
    ~SetIPv6Address() override;
    int execute() override;

private:
    std::string m_interfaceName;
    std::string m_address;
    // A prefix length such as 64, not a mask of bits.
    int m_maskInInteger;
};

class DeleteIPv6Address : public AbstractExecCommand
{
public:
    DeleteIPv6Address(const std::string& interfaceName, const std::string& address);
    ~DeleteIPv6Address() override;
    int execute() override;

private:
    std::string m_interfaceName;
    std::string m_address;
};

class SetInterfaceMtuCommand : public AbstractExecCommand
{
public:
    SetInterfaceMtuCommand(const std::string& interfaceName, int mtu);
    ~SetInterfaceMtuCommand() override;
    int execute() override;

private:
    std::string m_interfaceName;
    // In bytes, turned into decimal text for ifconfig.
    int m_mtu;
};
