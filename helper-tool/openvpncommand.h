#pragma once

#include "helper-tool/command.h"
#include "helper-tool/handedfiles.h"

#include <string>
#include <vector>

// What openvpn reads, as the tool checked it: the copy of the configuration
// (every file it names handed over with it) and the two key files of the
// command line, each as the path openvpn opens ("/dev/fd/N").
struct OpenVpnFiles
{
    std::string config;
    std::string tlsCrypt; // empty when not used
    std::string tlsAuth;  // empty when not used
    HandedFiles handed;
};

// Starts openvpn from the tool's directory, its management interface a
// client of the application's server on 127.0.0.1.
class OpenVpnCommand : public AbstractExecCommand
{
public:
    OpenVpnCommand(const std::string& pathToOpenVpn, const std::string& pathToConfigDir,
                   const std::string& configFile, int managementPort, bool managementQueryEnable,
                   bool managementUpDown, const std::string& cipher, const std::string& auth,
                   const std::string& tlsCrypt, const std::string& tlsKey,
                   const std::string& obfuscate, const std::string& scrambleMask,
                   const std::string& proxyProtocol, const std::string& proxyAddress,
                   int proxyPort, bool persistTun, const std::vector<std::string>& remotes,
                   const std::string& tlsMinimumVersion, int tunMtu, OpenVpnFiles files);
    ~OpenVpnCommand() override;

    int execute() override;

    // The one program the command starts, in the tool's directory.
    static const char* const ProgramName;
    // The argument list after the program path.
    std::vector<std::string> arguments() const;

    // "direct" 0, "http" 1, "socks5" 2; anything else is illegal.
    static int check_proxy_protocol(const std::string& protocol);
    // 1 to 65535, else illegal.
    static int check_proxy_port(int port);

private:
    std::string m_pathToOpenVpn;
    std::string m_pathToConfigDir;
    std::string m_configFile;
    int m_managementPort;
    bool m_managementQueryEnable;
    bool m_managementUpDown;
    std::string m_cipher;
    std::string m_auth;
    std::string m_tlsCrypt;
    std::string m_tlsKey;
    std::string m_obfuscate;
    std::string m_scrambleMask;
    int m_proxyProtocol;
    std::string m_proxyAddress;
    int m_proxyPort;
    bool m_persistTun;
    std::vector<std::string> m_remotes;
    std::string m_tlsMinimumVersion;
    int m_tunMtu;
    OpenVpnFiles m_files;
};
