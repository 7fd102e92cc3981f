#include "helper-tool/commandfactory.h"

#include "helper-tool/argumentcheck.h"
#include "helper-tool/callerfiles.h"
#include "helper-tool/decimal.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/firewallcommands.h"
#include "helper-tool/interfacecommands.h"
#include "helper-tool/latencycheckcommand.h"
#include "helper-tool/openconnectcommand.h"
#include "helper-tool/openvpncommand.h"
#include "helper-tool/openvpnconfigcheck.h"
#include "helper-tool/reportcommands.h"
#include "helper-tool/routecommands.h"
#include "helper-tool/wireguardcommands.h"

#include <climits>
#include <functional>

namespace AC = ArgumentCheck;

namespace {

constexpr int MtuLowest = 68;
constexpr int MtuHighest = 65535;

using Builder = std::function<std::unique_ptr<Command>(CommandFactory&)>;

// A file that openvpn reads as root, relative to its configuration
// directory; the caller must be able to read it.
std::string openVpnFile(const std::string& name, const std::string& value,
                        const std::string& directory)
{
    if (value.empty())
        return value;
    AC::plainText(name, value);
    if (!CallerFiles::canRead(OpenVpnConfigCheck::resolve(directory, value)))
        throw IllegalArgumentException(name, value);
    return value;
}

std::string openVpnConfig(const std::string& name, const std::string& value,
                          const std::string& directory)
{
    if (value.empty())
        throw IllegalArgumentException(name, value);
    AC::plainText(name, value);
    std::string text;
    std::string reason;
    if (!CallerFiles::read(OpenVpnConfigCheck::resolve(directory, value),
                           OpenVpnConfigCheck::MaxConfigSize, text)
        || !OpenVpnConfigCheck::textAcceptable(text, directory, reason))
        throw IllegalArgumentException(name, value);
    return value;
}

std::string absoluteDirectory(const std::string& name, const std::string& value)
{
    if (value.empty() || value[0] != '/')
        throw IllegalArgumentException(name, value);
    return AC::plainText(name, value);
}

std::unique_ptr<Command> buildOpenVpn(CommandFactory& f)
{
    const std::string program = f.requireArg("PathToOpenVPN");
    const std::string directory = absoluteDirectory("PathToConfigDir", f.requireArg("PathToConfigDir"));
    const std::string config = openVpnConfig("configFile", f.requireArg("configFile"), directory);
    const int managementPort = f.requireIntArgWithin("ManagementPort", 1, 65535);
    const bool queryEnable = f.requireBoolArg("managementQueryEnable");
    const bool upDown = f.requireBoolArg("managementUpDown");
    const std::string cipher = AC::token("cipher", f.requireArg("cipher"));
    const std::string auth = AC::tokenOrEmpty("auth", f.requireArg("auth"));
    const std::string tlsCrypt = openVpnFile("tlscrypt", f.requireArg("tlscrypt"), directory);
    const std::string tlsKey = openVpnFile("tlskey", f.requireArg("tlskey"), directory);
    const std::string obfuscate = AC::plainText("obfuscate", f.requireArg("obfuscate"));
    const std::string scrambleMask = AC::plainText("scrambleMask", f.requireArg("scrambleMask"));
    const std::string proxyProtocol = f.requireArg("ProxyProtocol");
    const std::string proxyAddress = AC::hostOrEmpty("ProxyAddress", f.requireArg("ProxyAddress"));
    const int proxyPort = f.requireIntArg("ProxyPort");
    const bool persistTun = f.requireBoolArg("persistTun");
    const std::vector<std::string> remotes = f.requireSizeListArg("remote");
    for (const std::string& remote : remotes)
        AC::ipAddress("remote", remote);
    const std::string tlsMinimumVersion = AC::token("tlsMinimumVersion", f.requireArg("tlsMinimumVersion"));
    const int tunMtu = f.requireIntArg("tunMtu");
    if (tunMtu > 0)
        AC::inRange("tunMtu", tunMtu, MtuLowest, MtuHighest);
    return std::make_unique<OpenVpnCommand>(program, directory, config, managementPort,
                                            queryEnable, upDown, cipher, auth, tlsCrypt, tlsKey,
                                            obfuscate, scrambleMask, proxyProtocol, proxyAddress,
                                            proxyPort, persistTun, remotes, tlsMinimumVersion,
                                            tunMtu);
}

std::unique_ptr<Command> buildOpenConnect(CommandFactory& f)
{
    const std::string program = f.requireArg("PathToOpenConnect");
    const std::string server = AC::httpsServer("server", f.requireArg("server"));
    const bool verbose = f.requireBoolArg("verbose");
    const int cmdFdPort = f.requireIntArgWithin("cmd_fd_port", 1, 65535);
    const int cmdFdWritePort = f.requireIntArgWithin("cmd_fd_write_port", 1, 65535);
    const std::string script = f.requireArg("PathToVpncScript");
    const bool disableDtls = f.requireBoolArg("disable_dtls");
    const int reconnectTimeout = f.requireIntArgWithin("reconnect_timeout", 0, INT_MAX);
    return std::make_unique<OpenConnectCommand>(program, server, verbose, cmdFdPort,
                                                cmdFdWritePort, script, disableDtls,
                                                reconnectTimeout);
}

std::unique_ptr<Command> buildSetNameServers(CommandFactory& f)
{
    const std::string service = AC::serviceName("NetworkService", f.requireArg("NetworkService"));
    const std::string listName = "<dns1> [dns2] [...]";
    const std::vector<std::string> servers = f.requireListArg(listName);
    // Either addresses, or the single word that clears the servers.
    if (!(servers.size() == 1 && servers[0] == "empty")) {
        for (const std::string& server : servers)
            AC::ipAddress(listName, server);
    }
    return std::make_unique<SetDnsServerCommand>(service, servers);
}

std::unique_ptr<Command> buildSetWireGuardPeer(CommandFactory& f)
{
    const std::string program = f.requireArg("PathToWg");
    const std::string interface = AC::interfaceName("interface_name", f.requireArg("interface_name"));
    const std::string key = AC::wireGuardKey("peer_public_key", f.requireArg("peer_public_key"));
    const std::string presharedPath = f.requireArg("preshared_key_file_path");
    if (!presharedPath.empty() && (presharedPath[0] != '/'))
        throw IllegalArgumentException("preshared_key_file_path", presharedPath);
    AC::plainText("preshared_key_file_path", presharedPath);
    const std::string allowed = AC::allowedIps("allowed_ips", f.requireArg("allowed_ips"));
    const std::string endpoint = AC::ipAddress("endpoint_ip", f.requireArg("endpoint_ip"));
    const int endpointPort = f.requireIntArgWithin("endpoint_port", 1, 65535);
    const int keepAlive = f.requireIntArgWithin("keepAlive", 0, 65535);
    return std::make_unique<SetWireGuardPeer>(program, interface, key, presharedPath, allowed,
                                              endpoint, endpointPort, keepAlive);
}

// Readers of the arguments that recur.
std::string interfaceArg(CommandFactory& f, const std::string& name = "interface_name")
{
    return AC::interfaceName(name, f.requireArg(name));
}

int indexArg(CommandFactory& f)
{
    return f.requireIntArg("index_of_splitted_route");
}

const std::vector<std::pair<std::string, Builder>>& table()
{
    static const std::vector<std::pair<std::string, Builder>> rows = {
        {"Interface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string service = AC::serviceName("InterfaceName", f.requireArg("InterfaceName"));
             const std::string state = f.requireArg("State");
             return std::make_unique<InterfaceCommand>(service, state);
         }},
        {"CheckInterfaceState",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<CheckInterfaceStateCommand>(
                 AC::serviceName("InterfaceName", f.requireArg("InterfaceName")));
         }},
        {"CheckDefaultRoute",
         [](CommandFactory&) -> std::unique_ptr<Command> {
             return std::make_unique<CheckDefaultRouteCommand>();
         }},
        {"OpenVPN", buildOpenVpn},
        {"SetNameServers", buildSetNameServers},
        {"ProtectHost",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string address = AC::ipv4("IPAddress", f.requireArg("IPAddress"));
             const std::string gateway = AC::ipv4OrEmpty("Gateway", f.requireArg("Gateway"));
             return std::make_unique<ProtectHostCommand>(address, gateway);
         }},
        {"ReleaseHost",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<ReleaseHostCommand>(AC::ipv4("IPAddress", f.requireArg("IPAddress")));
         }},
        {"ProtectHostIPv6",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string address = AC::ipv6("IPAddress", f.requireArg("IPAddress"));
             const std::string gateway = AC::ipv6OrEmpty("Gateway", f.requireArg("Gateway"));
             return std::make_unique<ProtectHostIPv6Command>(address, gateway);
         }},
        {"ReleaseHostIPv6",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<ReleaseHostIPv6Command>(AC::ipv6("IPAddress", f.requireArg("IPAddress")));
         }},
        {"OpenConnect", buildOpenConnect},
        {"SetInterfaceUp",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<SetInterfaceUp>(interfaceArg(f));
         }},
        {"SetIPv4Address",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             const std::string address = AC::ipv4("address", f.requireArg("address"));
             const std::string mask = AC::ipv4("mask", f.requireArg("mask"));
             const std::string gateway = AC::ipv4("gateway", f.requireArg("gateway"));
             return std::make_unique<SetIPv4Address>(interface, address, mask, gateway);
         }},
        {"DeleteIPv4Address",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             return std::make_unique<DeleteIPv4Address>(interface, AC::ipv4("address", f.requireArg("address")));
         }},
        {"SetIPv6Address",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             const std::string address = AC::ipv6("address", f.requireArg("address"));
             const int prefix = f.requireIntArgWithin("mask_in_integer", 0, 128);
             return std::make_unique<SetIPv6Address>(interface, address, prefix);
         }},
        {"DeleteIPv6Address",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             return std::make_unique<DeleteIPv6Address>(interface, AC::ipv6("address", f.requireArg("address")));
         }},
        {"Add4SplittedRouteToGateway",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string gateway = AC::ipv4OrEmpty("gateway", f.requireArg("gateway"));
             return std::make_unique<Add4SplittedRouteToGateway>(gateway, indexArg(f));
         }},
        {"Add4SplittedRouteToInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = AC::interfaceNameOrEmpty("interface_name", f.requireArg("interface_name"));
             return std::make_unique<Add4SplittedRouteToInterface>(interface, indexArg(f));
         }},
        {"Remove4SplittedRoute",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<Remove4SplittedRoute>(indexArg(f));
         }},
        {"AddSimpleSplittedRouteToBlackhole",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<AddSimpleSplittedRouteToBlackhole>(indexArg(f));
         }},
        {"RemoveSimpleSplittedRouteToBlackhole",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<RemoveSimpleSplittedRouteToBlackhole>(indexArg(f));
         }},
        {"AddSimpleSplittedIPV6RouteToUnreachable",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<AddSimpleSplittedIPV6RouteToUnreachable>(indexArg(f));
         }},
        {"RemoveSimpleSplittedIPV6RouteToUnreachable",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<RemoveSimpleSplittedIPV6RouteToUnreachable>(indexArg(f));
         }},
        {"Add4SplittedIPv6RouteToGateway",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string gateway = AC::ipv6OrEmpty("gateway", f.requireArg("gateway"));
             return std::make_unique<Add4SplittedIPv6RouteToGateway>(gateway, indexArg(f));
         }},
        {"Add4SplittedIPv6RouteToInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = AC::interfaceNameOrEmpty("interface_name", f.requireArg("interface_name"));
             return std::make_unique<Add4SplittedIPv6RouteToInterface>(interface, indexArg(f));
         }},
        {"Remove4SplittedIPv6Route",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<Remove4SplittedIPv6Route>(indexArg(f));
         }},
        {"AddWireGuardInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWireGuardGo");
             return std::make_unique<AddWireGuardInterface>(program, interfaceArg(f));
         }},
        {"RemoveWireGuardInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<RemoveWireGuardInterface>(interfaceArg(f));
         }},
        {"SetWireGuardConfFile",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             const std::string interface = interfaceArg(f);
             const std::string file = AC::callerReadableFile("conf_file_path", f.requireArg("conf_file_path"));
             return std::make_unique<SetWireGuardConfFile>(program, interface, file);
         }},
        {"SetWireGuardPrivateKey",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             const std::string interface = interfaceArg(f);
             const std::string file = AC::callerReadableFile("private_key_file_path", f.requireArg("private_key_file_path"));
             return std::make_unique<SetWireGuardPrivateKey>(program, interface, file);
         }},
        {"SetWireGuardPeer", buildSetWireGuardPeer},
        {"GetWireGuardInterfaceInfo",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             return std::make_unique<GetWireGuardInterfaceInfo>(program, interfaceArg(f));
         }},
        {"GetWireGuardTransferInfo",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             return std::make_unique<GetWireGuardTransferInfo>(program, interfaceArg(f));
         }},
        {"GetWireGuardHandShakeInfo",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             return std::make_unique<GetWireGuardHandShakeInfo>(program, interfaceArg(f));
         }},
        {"RemoveWireGuardPeer",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             const std::string interface = interfaceArg(f);
             const std::string key = AC::wireGuardKey("peer_public_key", f.requireArg("peer_public_key"));
             return std::make_unique<RemoveWireGuardPeer>(program, interface, key);
         }},
        {"GetFirewallInfo",
         [](CommandFactory&) -> std::unique_ptr<Command> { return std::make_unique<GetFirewallInfo>(); }},
        {"EnableFireWall",
         [](CommandFactory&) -> std::unique_ptr<Command> { return std::make_unique<EnableFireWall>(); }},
        {"DisableFireWall",
         [](CommandFactory&) -> std::unique_ptr<Command> { return std::make_unique<DisableFireWall>(); }},
        {"ResetFireWallRules",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             return std::make_unique<ResetFireWallRules>(AC::anchorName("pf_anchor", f.requireArg("pf_anchor")));
         }},
        {"ApplyFireWallRules",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string anchor = AC::anchorName("pf_anchor", f.requireArg("pf_anchor"));
             const std::string file = AC::callerReadableFile("pf_conf_file_path", f.requireArg("pf_conf_file_path"));
             return std::make_unique<ApplyFireWallRules>(anchor, file);
         }},
        {"setInterfaceMtu",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             const int mtu = f.requireIntArgWithin("mtu", MtuLowest, MtuHighest);
             return std::make_unique<SetInterfaceMtuCommand>(interface, mtu);
         }},
        {"LatencyCheck",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string host = AC::host("host", f.requireArg("host"));
             return std::make_unique<LatencyCheckCommand>(host, f.requireIntArg("timeout_usec"));
         }},
    };
    return rows;
}

} // namespace

CommandFactory::CommandFactory(int argc, char** argv)
    : m_word(argc > 1 ? argv[1] : "")
    , m_arguments(argc > 2 ? argv + 2 : argv, argc > 2 ? argv + argc : argv)
    , m_next(m_arguments.begin())
{
}

CommandFactory::~CommandFactory() = default;

const std::vector<std::string>& CommandFactory::commandWords()
{
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        for (const auto& row : table())
            list.push_back(row.first);
        return list;
    }();
    return words;
}

std::unique_ptr<Command> CommandFactory::createCommand()
{
    try {
        return buildCommand();
    } catch (const MissingArgumentException& e) {
        return std::make_unique<ExceptionCommand>(m_word, m_arguments,
                                                  "Missing argument: " + e.getName());
    } catch (const IllegalArgumentException& e) {
        return std::make_unique<ExceptionCommand>(m_word, m_arguments, e.toString());
    }
}

std::unique_ptr<Command> CommandFactory::buildCommand()
{
    for (const auto& row : table()) {
        if (row.first == m_word)
            return row.second(*this);
    }
    return std::make_unique<UnknownCommand>(m_word, m_arguments);
}

std::string CommandFactory::requireArg(const std::string& name)
{
    if (m_next == m_arguments.end())
        throw MissingArgumentException(name);
    return *m_next++;
}

int CommandFactory::requireIntArg(const std::string& name)
{
    const std::string text = requireArg(name);
    int64_t value = 0;
    if (Decimal::parseLeading(text, INT_MIN, INT_MAX, value) != Decimal::Result::Ok)
        throw IllegalArgumentException(name, text);
    return static_cast<int>(value);
}

int CommandFactory::requireIntArgWithin(const std::string& name, int lowest, int highest)
{
    const std::string text = m_next == m_arguments.end() ? std::string() : *m_next;
    const int value = requireIntArg(name);
    if (value < lowest || value > highest)
        throw IllegalArgumentException(name, text);
    return value;
}

bool CommandFactory::requireBoolArg(const std::string& name)
{
    std::string text = requireArg(name);
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text == "true";
}

std::vector<std::string> CommandFactory::requireSizeListArg(const std::string& name)
{
    const int count = requireIntArg(name + ".size");
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i)
        list.push_back(requireArg(name));
    return list;
}

std::vector<std::string> CommandFactory::requireListArg(const std::string& name)
{
    if (m_next == m_arguments.end())
        throw MissingArgumentException(name);
    std::vector<std::string> list(m_next, m_arguments.cend());
    m_next = m_arguments.end();
    return list;
}
