/*
 * Builds the openvpn command line from settings fixed at construction and starts the program once
 * it passes the security check. The constructor throws on a bad proxy protocol or port, so
 * arguments() can rely on both. execute() verifies the program, then gives exec() the list from
 * arguments(). Key files reach openvpn through the paths in m_files; the caller's own key paths
 * only decide whether an option appears.
 */
#include "helper-tool/openvpncommand.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/output.h"
#include "helper-tool/securitycheck.h"

// Members initialise in the order the class declares them, so a bad protocol is reported before a
// bad port. The port is checked even for "direct", which does not use it: 0 throws there too.
OpenVpnCommand::OpenVpnCommand(
    const std::string& pathToOpenVpn, const std::string& pathToConfigDir,
    const std::string& configFile, int managementPort, bool managementQueryEnable,
    bool managementUpDown, const std::string& cipher, const std::string& auth,
    const std::string& tlsCrypt, const std::string& tlsKey, const std::string& obfuscate,
    const std::string& scrambleMask, const std::string& proxyProtocol,
    const std::string& proxyAddress, int proxyPort, bool persistTun,
    const std::vector<std::string>& remotes, const std::string& tlsMinimumVersion, int tunMtu,
    OpenVpnFiles files)
    : m_pathToOpenVpn(pathToOpenVpn)
    , m_pathToConfigDir(pathToConfigDir)
    , m_configFile(configFile)
    , m_managementPort(managementPort)
    , m_managementQueryEnable(managementQueryEnable)
    , m_managementUpDown(managementUpDown)
    , m_cipher(cipher)
    , m_auth(auth)
    , m_tlsCrypt(tlsCrypt)
    , m_tlsKey(tlsKey)
    , m_obfuscate(obfuscate)
    , m_scrambleMask(scrambleMask)
    , m_proxyProtocol(check_proxy_protocol(proxyProtocol))
    , m_proxyAddress(proxyAddress)
    , m_proxyPort(check_proxy_port(proxyPort))
    , m_persistTun(persistTun)
    , m_remotes(remotes)
    , m_tlsMinimumVersion(tlsMinimumVersion)
    , m_tunMtu(tunMtu)
    , m_files(std::move(files))
{
}

const char* const OpenVpnCommand::ProgramName = "openvpn";

OpenVpnCommand::~OpenVpnCommand() = default;

// The match is exact: "HTTP" or an empty string throws. arguments() compares against these
// numbers, so change both together.
int OpenVpnCommand::check_proxy_protocol(const std::string& protocol)
{
    if (protocol == "direct")
        return 0;
    if (protocol == "http")
        return 1;
    if (protocol == "socks5")
        return 2;
    throw IllegalArgumentException("ProxyProtocol", protocol);
}

int OpenVpnCommand::check_proxy_port(int port)
{
    if (port < 1 || port > 65535)
        throw IllegalArgumentException("ProxyPort", std::to_string(port));
    return port;
}

std::vector<std::string> OpenVpnCommand::arguments() const
{
    // Always: the application's management server as a client, hold until
    // released, credentials and tunnel state over it, no user scripts, and
    // the routes left to the application. The configuration is the checked
    // copy, which names every file by its handed-over copy, so openvpn works
    // from "/" and never opens a path of the caller's.
    std::vector<std::string> list = {
        "--cd", "/", "--config", m_files.config,
        "--management", "127.0.0.1", std::to_string(m_managementPort),
        "--management-client", "--management-hold", "--management-query-passwords",
        "--management-up-down", "--auth-retry", "interact", "--script-security", "1",
        "--route-noexec"};
    if (m_managementQueryEnable)
        list.push_back("--management-query-remote");
    // openvpn takes options in order, so this cipher, coming after --config, replaces one set in
    // the configuration.
    list.insert(list.end(), {"--ncp-disable", "--cipher", m_cipher});
    if (!m_auth.empty())
        list.insert(list.end(), {"--auth", m_auth});
    // m_files.tlsCrypt must be filled whenever m_tlsCrypt is, or openvpn gets an empty file name.
    if (!m_tlsCrypt.empty())
        list.insert(list.end(), {"--tls-crypt", m_files.tlsCrypt});
    // Key direction 1 is by convention the client's side, with 0 on the server.
    if (!m_tlsKey.empty())
        list.insert(list.end(), {"--tls-auth", m_files.tlsAuth, "1"});
    if (!m_scrambleMask.empty())
        list.insert(list.end(), {"--scramble", m_obfuscate, m_scrambleMask});
    if (m_persistTun)
        list.push_back("--persist-tun");
    // "direct" (0) adds nothing; "socks5" with port 1080 adds "--socks-proxy", the address and
    // "1080".
    if (m_proxyProtocol == 1)
        list.insert(list.end(), {"--http-proxy", m_proxyAddress, std::to_string(m_proxyPort)});
    else if (m_proxyProtocol == 2)
        list.insert(list.end(), {"--socks-proxy", m_proxyAddress, std::to_string(m_proxyPort)});
    for (const std::string& remote : m_remotes)
        list.insert(list.end(), {"--remote", remote});
    list.insert(list.end(), {"--tls-version-min", m_tlsMinimumVersion});
    // Zero or less leaves the MTU to the configuration or openvpn's default.
    if (m_tunMtu > 0)
        list.insert(list.end(), {"--tun-mtu", std::to_string(m_tunMtu)});
    return list;
}

int OpenVpnCommand::execute()
{
    try {
        // This has to come before exec(): when it throws a SecurityException, the exit status is
        // returned and nothing is started.
        SecurityCheck().helperProgramVerified(m_pathToOpenVpn, ProgramName);
    } catch (const SecurityException& e) {
        Output::toStderr("OpenVpn: Err " + std::to_string(e.getCode()) + "\n");
        return e.getExitStatus();
    }
    exec(m_pathToOpenVpn, arguments());
    return -1;
}
