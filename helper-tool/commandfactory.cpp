/*
 * Turns the words of the command line into one Command object. The first word selects a row of
 * table(), and that row's builder takes the remaining words through the factory's cursor, checks
 * them and constructs the command. The cursor moves forward with each read, so the order of the
 * require calls is the order of the arguments on the command line. Missing or illegal arguments
 * surface as exceptions that createCommand() turns into an ExceptionCommand, while a refused
 * program path becomes a PathRefusedCommand. Builders that hand over a caller's files move the
 * HandedFiles object into the command.
 */
#include "helper-tool/commandfactory.h"

#include "helper-tool/argumentcheck.h"
#include "helper-tool/callerfiles.h"
#include "helper-tool/decimal.h"
#include "helper-tool/enginepeercommand.h"
#include "helper-tool/exceptions.h"
#include "helper-tool/firewallcommands.h"
#include "helper-tool/interfacecommands.h"
#include "helper-tool/latencycheckcommand.h"
#include "helper-tool/loopbacklisteners.h"
#include "helper-tool/openconnectcommand.h"
#include "helper-tool/openvpncommand.h"
#include "helper-tool/openvpnconfigcheck.h"
#include "helper-tool/pfrulescheck.h"
#include "helper-tool/reportcommands.h"
#include "helper-tool/routecommands.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/wireguardcommands.h"
#include "helper-tool/wireguardowners.h"

#include <climits>
#include <functional>
#include <unistd.h>

namespace AC = ArgumentCheck;

namespace {

// Both limits are inclusive. They serve the mtu of setInterfaceMtu and the tunMtu of OpenVPN,
// where values of 0 and below skip the test.
constexpr int MtuLowest = 68;
constexpr int MtuHighest = 65535;

using Builder = std::function<std::unique_ptr<Command>(CommandFactory&)>;

// `file` relative to `directory` unless absolute.
std::string resolve(const std::string& directory, const std::string& file)
{
    // With directory "/a/b", the name "keys/c" becomes "/a/b/keys/c", while "/d/c" stays as it is.
    if (!file.empty() && file[0] == '/')
        return file;
    return directory + "/" + file;
}

// An engine's path is tested before any file the caller names is opened, so
// a refused engine is reported as the command itself reports it. Only the
// command's own program passes: no other program of the tool's directory.
std::unique_ptr<Command> refusedEngine(const std::string& program, const std::string& what,
                                       const std::string& programName)
{
    // The refusal comes back as a command instead of an exception, because createCommand() would
    // otherwise have to know the exit status that belongs to it. A null result means the program
    // passed and the builder goes on.
    try {
        SecurityCheck().helperProgramVerified(program, programName);
    } catch (const SecurityException& e) {
        return std::make_unique<PathRefusedCommand>(what, e.getCode(), e.getExitStatus());
    }
    return nullptr;
}

// An engine connects to the caller's listener on 127.0.0.1 and is driven
// from there. A port on which anybody but the caller listens is refused, so
// that no user has an engine taken for another user's own.
void requireCallersListener(const std::string& name, int port)
{
    // getuid() gives the real user, who is the caller; the effective user is root here and would
    // be the wrong one to compare with.
    if (!LoopbackListeners::allBelongTo(port, ::getuid()))
        throw IllegalArgumentException(name, std::to_string(port));
}

// A WireGuard interface of another user is refused; AddWireGuardInterface
// takes the interface for the caller.
void requireOwnInterface(const std::string& interface)
{
    // Tests ownership without claiming anything. Builders call it after the engine test, so a
    // refused engine is reported ahead of a foreign interface.
    if (!WireGuardOwners().mayUse(interface, ::getuid()))
        throw IllegalArgumentException("interface_name", interface);
}

// Reads the configuration and the files it names with the caller's rights
// and hands openvpn the checked copies: the configuration's names, the
// command line's key files and PathToConfigDir are never opened by openvpn.
OpenVpnFiles checkedOpenVpnFiles(const std::string& directory, const std::string& config,
                                 const std::string& tlsCrypt, const std::string& tlsKey)
{
    // Collects the copies and their paths. The copies have to outlive this function, so the whole
    // object is returned and then moved into the command.
    OpenVpnFiles files;
    // Serves two sources: names found inside the configuration, through checkedCopy(), and the key
    // files of the command line below. In both cases a relative name is taken from the
    // configuration directory.
    const auto handOver = [&](const std::string& name, std::string& path) {
        return files.handed.addCallerFile(resolve(directory, name), path);
    };
    std::string text;
    std::string copy;
    std::string reason;
    // The order is fixed by the data: the text read is the input of the check, and the check
    // produces the copy that is added. The first step to fail ends the chain, and the error names
    // the configuration file.
    if (!CallerFiles::read(resolve(directory, config), OpenVpnConfigCheck::MaxConfigSize, text)
        || !OpenVpnConfigCheck::checkedCopy(text, handOver, copy, reason)
        || !files.handed.add(copy, files.config))
        throw IllegalArgumentException("configFile", config);
    // An empty name means the option was not given; the path in files is then left untouched. The
    // same holds for the key below.
    if (!tlsCrypt.empty() && !handOver(tlsCrypt, files.tlsCrypt))
        throw IllegalArgumentException("tlscrypt", tlsCrypt);
    if (!tlsKey.empty() && !handOver(tlsKey, files.tlsAuth))
        throw IllegalArgumentException("tlskey", tlsKey);
    return files;
}

std::string absoluteDirectory(const std::string& name, const std::string& value)
{
    // resolve() puts this directory in front of relative names, so without the leading slash the
    // files found would depend on the working directory.
    if (value.empty() || value[0] != '/')
        throw IllegalArgumentException(name, value);
    return AC::plainText(name, value);
}

std::unique_ptr<Command> buildOpenVpn(CommandFactory& f)
{
    // The reads from here to tunMtu follow the command line word by word. Moving one of them would
    // give its value to another option without an error in many cases.
    const std::string program = f.requireArg("PathToOpenVPN");
    const std::string directory = absoluteDirectory("PathToConfigDir", f.requireArg("PathToConfigDir"));
    const std::string config = f.requireArg("configFile");
    // plainText() accepts an empty text, so the missing name has to be refused here. Its return
    // value is not needed below; it is called for the exception it may throw.
    if (config.empty())
        throw IllegalArgumentException("configFile", config);
    AC::plainText("configFile", config);
    const int managementPort = f.requireIntArgWithin("ManagementPort", 1, 65535);
    const bool queryEnable = f.requireBoolArg("managementQueryEnable");
    const bool upDown = f.requireBoolArg("managementUpDown");
    const std::string cipher = AC::token("cipher", f.requireArg("cipher"));
    // The word must be present but may be empty, unlike the cipher, where token() refuses an empty
    // text.
    const std::string auth = AC::tokenOrEmpty("auth", f.requireArg("auth"));
    const std::string tlsCrypt = AC::plainText("tlscrypt", f.requireArg("tlscrypt"));
    const std::string tlsKey = AC::plainText("tlskey", f.requireArg("tlskey"));
    const std::string obfuscate = AC::plainText("obfuscate", f.requireArg("obfuscate"));
    const std::string scrambleMask = AC::plainText("scrambleMask", f.requireArg("scrambleMask"));
    const std::string proxyProtocol = f.requireArg("ProxyProtocol");
    // Only a direct connection goes without a proxy address.
    const std::string proxyAddress = proxyProtocol == "direct"
        ? AC::hostOrEmpty("ProxyAddress", f.requireArg("ProxyAddress"))
        : AC::host("ProxyAddress", f.requireArg("ProxyAddress"));
    // Taken as a plain int here, because check_proxy_port() judges it below, once the remaining
    // arguments have been read.
    const int proxyPort = f.requireIntArg("ProxyPort");
    const bool persistTun = f.requireBoolArg("persistTun");
    // The list begins with its own length: the words "2", address, address give two remotes, and
    // the next word is tlsMinimumVersion.
    const std::vector<std::string> remotes = f.requireSizeListArg("remote");
    for (const std::string& remote : remotes)
        AC::ipAddress("remote", remote);
    const std::string tlsMinimumVersion = AC::token("tlsMinimumVersion", f.requireArg("tlsMinimumVersion"));
    const int tunMtu = f.requireIntArg("tunMtu");
    // 0 and negative values go to the command unchecked by this range, while 1 to 67 are refused.
    if (tunMtu > 0)
        AC::inRange("tunMtu", tunMtu, MtuLowest, MtuHighest);
    // The proxy values are judged before any file is opened.
    OpenVpnCommand::check_proxy_protocol(proxyProtocol);
    OpenVpnCommand::check_proxy_port(proxyPort);
    // Comes after the argument checks and before the first file is opened. A missing argument is
    // therefore reported ahead of a refused engine, and a refused engine ahead of an unreadable
    // configuration.
    if (auto refused = refusedEngine(program, "OpenVpn", OpenVpnCommand::ProgramName))
        return refused;
    OpenVpnFiles files = checkedOpenVpnFiles(directory, config, tlsCrypt, tlsKey);
    requireCallersListener("ManagementPort", managementPort);
    // The command receives the names as the caller wrote them and, in files, the paths of the
    // checked copies. The move hands the copies over with it; files is not used afterwards.
    return std::make_unique<OpenVpnCommand>(
        program, directory, config, managementPort, queryEnable, upDown, cipher, auth, tlsCrypt,
        tlsKey, obfuscate, scrambleMask, proxyProtocol, proxyAddress, proxyPort, persistTun,
        remotes, tlsMinimumVersion, tunMtu, std::move(files));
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
    // The range excludes negative values; 0 is accepted.
    const int reconnectTimeout = f.requireIntArgWithin("reconnect_timeout", 0, INT_MAX);
    // The two paths are reported before the ports, as the command itself
    // reports them.
    try {
        // Both paths are tested in one try block, program first, so if both are bad the exception
        // for the program decides the code and the exit status.
        const SecurityCheck check;
        check.helperProgramVerified(program, OpenConnectCommand::ProgramName);
        check.resourcesAppBinPathVerified(script);
    } catch (const SecurityException& e) {
        return std::make_unique<PathRefusedCommand>("OpenConnect", e.getCode(), e.getExitStatus());
    }
    // Both ports need the test, as the engine is given a separate one for each direction. An
    // illegal one is reported under its own argument name.
    requireCallersListener("cmd_fd_port", cmdFdPort);
    requireCallersListener("cmd_fd_write_port", cmdFdWritePort);
    return std::make_unique<OpenConnectCommand>(program, server, verbose, cmdFdPort,
                                                cmdFdWritePort, script, disableDtls,
                                                reconnectTimeout);
}

std::unique_ptr<Command> buildSetNameServers(CommandFactory& f)
{
    const std::string service = AC::serviceName("NetworkService", f.requireArg("NetworkService"));
    // Used as the argument's name in error messages, for a missing list as well as for a bad
    // address in it.
    const std::string listName = "<dns1> [dns2] [...]";
    // Takes the rest of the command line, so no argument can be read after it.
    const std::vector<std::string> servers = f.requireListArg(listName);
    // Either addresses, or the single word that clears the servers.
    if (!(servers.size() == 1 && servers[0] == "empty")) {
        // The word "empty" is accepted when it stands alone. Next to an address it goes through
        // this loop and is refused, because it is not an address.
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
    // The key file is optional, but its word must still be there: an empty one stands for no
    // preshared key.
    if (!presharedPath.empty())
        AC::absolutePath("preshared_key_file_path", presharedPath);
    // An empty list passes this check and reaches the command as it is.
    const std::string allowed = AC::allowedIps("allowed_ips", f.requireArg("allowed_ips"));
    const std::string endpoint = AC::ipAddress("endpoint_ip", f.requireArg("endpoint_ip"));
    const int endpointPort = f.requireIntArgWithin("endpoint_port", 1, 65535);
    const int keepAlive = f.requireIntArgWithin("keepAlive", 0, 65535);
    if (auto refused = refusedEngine(program, "WireGuard", WireGuardProgramCommand::Wg))
        return refused;
    requireOwnInterface(interface);
    // A key the caller cannot read, or an empty one, is left out.
    HandedFiles handed;
    // Stays empty when no key is handed over, which is how the command learns that there is none.
    // The exception below is thrown in one case: the key was read and has content, but the copy
    // could not be made.
    std::string handedPath;
    std::string bytes;
    if (!presharedPath.empty()
        && CallerFiles::read(presharedPath, HandedFiles::MaxFileSize, bytes) && !bytes.empty()
        && !handed.add(bytes, handedPath))
        throw IllegalArgumentException("preshared_key_file_path", presharedPath);
    return std::make_unique<SetWireGuardPeer>(program, interface, key, presharedPath, allowed,
                                              endpoint, endpointPort, keepAlive, handedPath,
                                              std::move(handed));
}

// wg setconf and set private-key: the engine's path is tested first, then
// the caller's file is read with the caller's rights and handed over.
template<typename FileCommand>
std::unique_ptr<Command> buildWireGuardFileCommand(CommandFactory& f, const std::string& fileName)
{
    // fileName serves as the name of the argument and as the name in error messages, which is why
    // the rows of the table pass it in. FileCommand decides which command receives the file.
    const std::string program = f.requireArg("PathToWg");
    const std::string interface = AC::interfaceName("interface_name", f.requireArg("interface_name"));
    // There is no configuration directory here to complete a relative name, so the path must be
    // absolute.
    const std::string file = AC::absolutePath(fileName, f.requireArg(fileName));
    if (auto refused = refusedEngine(program, "WireGuard", WireGuardProgramCommand::Wg))
        return refused;
    requireOwnInterface(interface);
    HandedFiles handed;
    std::string handedPath;
    // Unlike the preshared key of SetWireGuardPeer, this file is the purpose of the command, so
    // failing to read or copy it is an error.
    if (!handed.addCallerFile(file, handedPath))
        throw IllegalArgumentException(fileName, file);
    return std::make_unique<FileCommand>(program, interface, file, handedPath, std::move(handed));
}

// pfctl gets the checked copy of the main ruleset and of each anchor file.
std::unique_ptr<Command> buildApplyFireWallRules(CommandFactory& f)
{
    // The command line carries no program path for this command, so there is no engine test before
    // the files are read.
    const std::string anchor = AC::anchorName("pf_anchor", f.requireArg("pf_anchor"));
    const std::string file = AC::absolutePath("pf_conf_file_path", f.requireArg("pf_conf_file_path"));
    HandedFiles handed;
    // Given to the check as a callback, so files named by the ruleset are read with the caller's
    // identity and the same size limit as the main file.
    const auto read = [](const std::string& path, std::string& content) {
        return CallerFiles::read(path, PfRulesCheck::MaxRulesSize, content);
    };
    // Receives content that is already read, unlike the OpenVPN callback of this name, which
    // receives a file name and reads the file itself.
    const auto handOver = [&](const std::string& content, std::string& path) {
        return handed.add(content, path);
    };
    std::string text;
    std::string copy;
    std::string reason;
    std::string handedPath;
    // The main copy is added last, since it exists once checkedCopy() has dealt with the anchor
    // files through the two callbacks. An error in any of these steps is reported under the main
    // file's path.
    if (!CallerFiles::read(file, PfRulesCheck::MaxRulesSize, text)
        || !PfRulesCheck::checkedCopy(text, read, handOver, copy, reason)
        || !handed.add(copy, handedPath))
        throw IllegalArgumentException("pf_conf_file_path", file);
    return std::make_unique<ApplyFireWallRules>(anchor, file, handedPath, std::move(handed));
}

// Readers of the arguments that recur.
std::string interfaceArg(CommandFactory& f, const std::string& name = "interface_name")
{
    // Refuses an empty name. The rows that accept one call interfaceNameOrEmpty() themselves.
    return AC::interfaceName(name, f.requireArg(name));
}

// wg on an interface of the caller's: the program's path first, then the
// interface's owner.
template<typename ShowCommand>
std::unique_ptr<Command> buildWgOnInterface(CommandFactory& f)
{
    // Both arguments are read before the engine is tested, so a missing interface name is reported
    // even when the program would be refused.
    const std::string program = f.requireArg("PathToWg");
    const std::string interface = interfaceArg(f);
    if (auto refused = refusedEngine(program, "WireGuard", WireGuardProgramCommand::Wg))
        return refused;
    requireOwnInterface(interface);
    return std::make_unique<ShowCommand>(program, interface);
}

int indexArg(CommandFactory& f)
{
    // Gives the split-route rows one common argument name. The callers take it as their last
    // argument.
    return f.requireIntArg("index_of_splitted_route");
}

const std::vector<std::pair<std::string, Builder>>& table()
{
    // Built at the first call and kept for the life of the process. The lambdas capture nothing
    // and get the factory as a parameter, so the table does not depend on a particular factory. A
    // new command needs a row here, with its word spelled exactly as callers send it.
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
             // The values are read into locals in separate statements on purpose: C++ does not fix
             // the order in which the arguments of one call are evaluated, so two reads inside the
             // make_unique call could swap address and gateway. The other rows with several
             // arguments rely on this too.
             const std::string address = AC::ipv4("IPAddress", f.requireArg("IPAddress"));
             // The gateway may be empty, but leaving the word out altogether ends in
             // MissingArgumentException.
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
             // Must be a real address, unlike the gateway of ProtectHost, which may be empty.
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
             // The prefix length comes as a number from 0 to 128, where the IPv4 command takes a
             // dotted mask.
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
             // The read inside the call is harmless to the order, because the gateway was already
             // taken in the statement before and this is the one read left.
             return std::make_unique<Add4SplittedRouteToGateway>(gateway, indexArg(f));
         }},
        {"Add4SplittedRouteToInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             // An empty interface name is accepted here, which interfaceArg() would refuse.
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
             const std::string interface = interfaceArg(f);
             // Runs before the claim, so a refused program does not leave the interface claimed
             // for the caller.
             if (auto refused = refusedEngine(program, "WireGuard", WireGuardProgramCommand::WireGuardGo))
                 return refused;
             // The other WireGuard builders test with mayUse(); this one calls claim(), as it is
             // the command that brings the interface into being. A failed claim is reported as an
             // illegal interface name.
             if (!WireGuardOwners().claim(interface, ::getuid()))
                 throw IllegalArgumentException("interface_name", interface);
             return std::make_unique<AddWireGuardInterface>(program, interface);
         }},
        {"RemoveWireGuardInterface",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             // No program path is part of this command, so ownership is the one test besides the
             // form of the name.
             requireOwnInterface(interface);
             return std::make_unique<RemoveWireGuardInterface>(interface);
         }},
        {"SetWireGuardConfFile",
         [](CommandFactory& f) {
             return buildWireGuardFileCommand<SetWireGuardConfFile>(f, "conf_file_path");
         }},
        {"SetWireGuardPrivateKey",
         [](CommandFactory& f) {
             return buildWireGuardFileCommand<SetWireGuardPrivateKey>(f, "private_key_file_path");
         }},
        {"SetWireGuardPeer", buildSetWireGuardPeer},
        {"GetWireGuardInterfaceInfo", buildWgOnInterface<GetWireGuardInterfaceInfo>},
        {"GetWireGuardTransferInfo", buildWgOnInterface<GetWireGuardTransferInfo>},
        {"GetWireGuardHandShakeInfo", buildWgOnInterface<GetWireGuardHandShakeInfo>},
        {"RemoveWireGuardPeer",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string program = f.requireArg("PathToWg");
             const std::string interface = interfaceArg(f);
             const std::string key = AC::wireGuardKey("peer_public_key", f.requireArg("peer_public_key"));
             // The key's form is checked above, before the engine and the owner, so a malformed
             // key is the first of the three to be reported.
             if (auto refused = refusedEngine(program, "WireGuard", WireGuardProgramCommand::Wg))
                 return refused;
             requireOwnInterface(interface);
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
        {"ApplyFireWallRules", buildApplyFireWallRules},
        {"setInterfaceMtu",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string interface = interfaceArg(f);
             // The MTU is required to be in range here; there is no value that skips the test as
             // with tunMtu.
             const int mtu = f.requireIntArgWithin("mtu", MtuLowest, MtuHighest);
             return std::make_unique<SetInterfaceMtuCommand>(interface, mtu);
         }},
        {"LatencyCheck",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             const std::string host = AC::host("host", f.requireArg("host"));
             // The host has been read in its own statement, so the timeout is the second word
             // whatever order the call evaluates its arguments in.
             return std::make_unique<LatencyCheckCommand>(host, f.requireIntArg("timeout_usec"));
         }},
        {"CheckEnginePeer",
         [](CommandFactory& f) -> std::unique_ptr<Command> {
             // The pid, then the two ends of each connection in turn.
             const int pid = f.requireIntArgWithin("pid", 1, INT_MAX);
             std::vector<CheckEnginePeerCommand::Connection> connections;
             do {
                 // Tested before a further connection is read. The loop came back because words
                 // remain, so requireArg() finds the surplus address and the error can show it.
                 if (connections.size() == CheckEnginePeerCommand::MaxConnections)
                     throw IllegalArgumentException("engine_address", f.requireArg("engine_address"));
                 CheckEnginePeerCommand::Connection connection;
                 const std::string engineAddress = AC::ipAddress("engine_address", f.requireArg("engine_address"));
                 // The address is already in a local, so the port read inside this call is the
                 // next word. The application's end below works the same way.
                 connection.engine
                     = CheckEnginePeerCommand::end(engineAddress, f.requireIntArgWithin("engine_port", 1, 65535));
                 const std::string applicationAddress
                     = AC::ipAddress("application_address", f.requireArg("application_address"));
                 connection.application = CheckEnginePeerCommand::end(
                     applicationAddress, f.requireIntArgWithin("application_port", 1, 65535));
                 // Four words make one connection, and the loop body runs at least once. A pid
                 // with eight words gives two connections; with six, the second one lacks its
                 // application_address and the command is refused as a whole.
                 connections.push_back(connection);
             } while (f.hasMoreArgs());
             return std::make_unique<CheckEnginePeerCommand>(pid, std::move(connections));
         }},
    };
    return rows;
}

} // namespace

// Skips the tool's own name and keeps the command word apart from its arguments. With no arguments
// both ends of the range are argv, which gives an empty vector without pointing past the array.
// m_next is an iterator into m_arguments, so that member has to be initialized first and must not
// be resized while builders read.
CommandFactory::CommandFactory(int argc, char** argv)
    : m_word(argc > 1 ? argv[1] : "")
    , m_arguments(argc > 2 ? argv + 2 : argv, argc > 2 ? argv + argc : argv)
    , m_next(m_arguments.begin())
{
}

CommandFactory::~CommandFactory() = default;

std::unique_ptr<Command> CommandFactory::createCommand()
{
    try {
        // Builders report bad input by throwing from any depth, and the two handlers below turn it
        // into a command that carries the message. Exceptions of other types pass through to the
        // caller.
        return buildCommand();
    } catch (const MissingArgumentException& e) {
        // Gets the full argument list, including the words read before the failure, and not just
        // those the cursor has left.
        return std::make_unique<ExceptionCommand>(m_word, m_arguments,
                                                  "Missing argument: " + e.getName());
    } catch (const IllegalArgumentException& e) {
        return std::make_unique<ExceptionCommand>(m_word, m_arguments, e.toString());
    }
}

std::unique_ptr<Command> CommandFactory::buildCommand()
{
    for (const auto& row : table()) {
        // The comparison is exact and case-sensitive: "setInterfaceMtu" is found,
        // "SetInterfaceMtu" is not. The builder receives this factory and moves its cursor.
        if (row.first == m_word)
            return row.second(*this);
    }
    return std::make_unique<UnknownCommand>(m_word, m_arguments);
}

bool CommandFactory::hasMoreArgs() const
{
    // Lets a builder read a repeated group until the words run out, as CheckEnginePeer does. It
    // does not move the cursor.
    return m_next != m_arguments.end();
}

std::string CommandFactory::requireArg(const std::string& name)
{
    if (m_next == m_arguments.end())
        throw MissingArgumentException(name);
    // Returns the word at the cursor and then steps past it, so the same word cannot be read
    // twice.
    return *m_next++;
}

int CommandFactory::requireIntArg(const std::string& name)
{
    const std::string text = requireArg(name);
    int64_t value = 0;
    // The limits passed to the parser are those of int, which is what makes the cast below
    // lossless. The error shows the text as the caller wrote it.
    if (Decimal::parseLeading(text, INT_MIN, INT_MAX, value) != Decimal::Result::Ok)
        throw IllegalArgumentException(name, text);
    return static_cast<int>(value);
}

int CommandFactory::requireIntArgWithin(const std::string& name, int lowest, int highest)
{
    // Looks at the word without taking it, so that a range error can quote the caller's text. At
    // the end of the list the placeholder is not used, because requireIntArg() throws for the
    // missing argument.
    const std::string text = m_next == m_arguments.end() ? std::string() : *m_next;
    const int value = requireIntArg(name);
    if (value < lowest || value > highest)
        throw IllegalArgumentException(name, text);
    return value;
}

bool CommandFactory::requireBoolArg(const std::string& name)
{
    std::string text = requireArg(name);
    // Lowers ASCII letters, so "TRUE" and "True" count as true. Other words, "yes" and "1" among
    // them, give false and no error.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text == "true";
}

std::vector<std::string> CommandFactory::requireSizeListArg(const std::string& name)
{
    // The count is reported under its own name, for example "remote.size". A count of 0 or below
    // gives an empty list.
    const int count = requireIntArg(name + ".size");
    std::vector<std::string> list;
    // Elements are added as they are read, with nothing reserved from the count. A count of 3
    // followed by two last words ends in MissingArgumentException at the third.
    for (int i = 0; i < count; ++i)
        list.push_back(requireArg(name));
    return list;
}

std::vector<std::string> CommandFactory::requireListArg(const std::string& name)
{
    // The list needs at least one word; an empty rest counts as a missing argument.
    if (m_next == m_arguments.end())
        throw MissingArgumentException(name);
    std::vector<std::string> list(m_next, m_arguments.cend());
    // Marks the words as taken, so a later hasMoreArgs() gives false and a later requireArg()
    // throws.
    m_next = m_arguments.end();
    return list;
}
