#pragma once

#include <string>
#include <vector>

// The route arguments of the quarter and half routes.
class PrepareRouteArguments
{
public:
    enum Operation { Add = 0, Delete = 1 };
    enum IPContext { IPv4 = 0, IPv6 = 1 };
    enum Blackhole { BlackholeRoute = 0, Unreachable = 1, Default = 2 };

    PrepareRouteArguments(Operation operation, IPContext context, const std::string& network,
                          int prefixLength, const std::string& gateway,
                          const std::string& interfaceName, Blackhole kind);

    // Without the program path. A value outside its enumeration is warned
    // about on standard output and replaced by a fall-back.
    std::vector<std::string> getArgumentsList() const;

private:
    Operation m_operation;
    IPContext m_context;
    std::string m_network;
    int m_prefixLength;
    std::string m_gateway;
    std::string m_interfaceName;
    Blackhole m_kind;
};
