/*
 * Declares commands that change routes through one shared pattern: a constructor stores the values
 * and execute turns them into arguments for route. The host commands each have their own execute,
 * while the quarter and half commands inherit it from SplittedRouteCommand and add only a
 * constructor. One object stands for one route, so covering the address space takes four quarter
 * commands or two half commands per family.
 */
#pragma once

#include "helper-tool/command.h"

#include <string>

// Host routes, the quarters of the address space into the tunnel and the
// kill switch's halves: each command runs route in the tool's place.

class ProtectHostCommand : public AbstractExecCommand
{
public:
    ProtectHostCommand(const std::string& ipAddress, const std::string& gateway);
    ~ProtectHostCommand() override;
    int execute() override;

private:
    std::string m_ipAddress;
    std::string m_gateway;
};

class ReleaseHostCommand : public AbstractExecCommand
{
public:
    explicit ReleaseHostCommand(const std::string& ipAddress);
    ~ReleaseHostCommand() override;
    int execute() override;

private:
    std::string m_ipAddress;
};

class ProtectHostIPv6Command : public AbstractExecCommand
{
public:
    ProtectHostIPv6Command(const std::string& ipAddress, const std::string& gateway);
    ~ProtectHostIPv6Command() override;
    int execute() override;

private:
    std::string m_ipAddress;
    std::string m_gateway;
};

class ReleaseHostIPv6Command : public AbstractExecCommand
{
public:
    explicit ReleaseHostIPv6Command(const std::string& ipAddress);
    ~ReleaseHostIPv6Command() override;
    int execute() override;

private:
    std::string m_ipAddress;
};

// One quarter or half route, chosen by its index. The concrete commands only
// fix what the route looks like.
class SplittedRouteCommand : public AbstractExecCommand
{
public:
    ~SplittedRouteCommand() override;
    int execute() override;

protected:
    // Protected, so that the derived constructors can name them while outside code cannot build an
    // arbitrary combination.
    enum class Family { IPv4, IPv6 };
    enum class Kind { Quarter, Half };

    SplittedRouteCommand(bool add, Family family, Kind kind, const std::string& gateway,
                         const std::string& interfaceName, int index);

private:
    bool m_add;
    Family m_family;
    Kind m_kind;
    // The derived classes below set the gateway, the interface or neither, but not both.
    std::string m_gateway;
    std::string m_interfaceName;
    // Counts from 1, to 4 for quarters and to 2 for halves. The constructor takes any value;
    // execute returns -1 for one out of range without starting route.
    int m_index;
};

class Add4SplittedRouteToGateway : public SplittedRouteCommand
{
public:
    Add4SplittedRouteToGateway(const std::string& gateway, int index);
};

// Leaves the gateway empty, since a gateway would take precedence over the interface.
class Add4SplittedRouteToInterface : public SplittedRouteCommand
{
public:
    Add4SplittedRouteToInterface(const std::string& interfaceName, int index);
};

class Remove4SplittedRoute : public SplittedRouteCommand
{
public:
    explicit Remove4SplittedRoute(int index);
};

class Add4SplittedIPv6RouteToGateway : public SplittedRouteCommand
{
public:
    Add4SplittedIPv6RouteToGateway(const std::string& gateway, int index);
};

class Add4SplittedIPv6RouteToInterface : public SplittedRouteCommand
{
public:
    Add4SplittedIPv6RouteToInterface(const std::string& interfaceName, int index);
};

class Remove4SplittedIPv6Route : public SplittedRouteCommand
{
public:
    explicit Remove4SplittedIPv6Route(int index);
};

// Takes no gateway: execute fills in the loopback address when it adds a half.
class AddSimpleSplittedRouteToBlackhole : public SplittedRouteCommand
{
public:
    explicit AddSimpleSplittedRouteToBlackhole(int index);
};

class RemoveSimpleSplittedRouteToBlackhole : public SplittedRouteCommand
{
public:
    explicit RemoveSimpleSplittedRouteToBlackhole(int index);
};

class AddSimpleSplittedIPV6RouteToUnreachable : public SplittedRouteCommand
{
public:
    explicit AddSimpleSplittedIPV6RouteToUnreachable(int index);
};

// Needs the index used for adding, as it alone selects which half is removed.
class RemoveSimpleSplittedIPV6RouteToUnreachable : public SplittedRouteCommand
{
public:
    explicit RemoveSimpleSplittedIPV6RouteToUnreachable(int index);
};
