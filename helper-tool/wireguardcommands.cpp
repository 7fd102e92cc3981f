#include "helper-tool/wireguardcommands.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/output.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/systemprograms.h"

WireGuardProgramCommand::WireGuardProgramCommand(const std::string& programPath)
    : m_programPath(programPath)
{
}

WireGuardProgramCommand::~WireGuardProgramCommand() = default;

int WireGuardProgramCommand::execute()
{
    try {
        SecurityCheck().helpersPathVerified(m_programPath);
    } catch (const SecurityException& e) {
        Output::toStderr("WireGuard: Err " + std::to_string(e.getCode()) + "\n");
        return e.getExitStatus();
    }
    exec(m_programPath, arguments());
    return -1;
}

AddWireGuardInterface::AddWireGuardInterface(const std::string& pathToWireGuardGo,
                                             const std::string& interfaceName)
    : WireGuardProgramCommand(pathToWireGuardGo)
    , m_interfaceName(interfaceName)
{
}

std::vector<std::string> AddWireGuardInterface::arguments() const
{
    return {m_interfaceName};
}

RemoveWireGuardInterface::RemoveWireGuardInterface(const std::string& interfaceName)
    : m_interfaceName(interfaceName)
{
}

RemoveWireGuardInterface::~RemoveWireGuardInterface() = default;

int RemoveWireGuardInterface::execute()
{
    if (m_interfaceName.find('/') != std::string::npos)
        return -1;
    execSystemProgram(SystemPrograms::Program::Rm,
         {"/var/run/wireguard/" + m_interfaceName + ".sock"});
    return -1;
}

SetWireGuardConfFile::SetWireGuardConfFile(const std::string& pathToWg,
                                           const std::string& interfaceName,
                                           const std::string& confFilePath,
                                           const std::string& handedPath, HandedFiles handed)
    : WireGuardProgramCommand(pathToWg)
    , m_interfaceName(interfaceName)
    , m_confFilePath(confFilePath)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardConfFile::arguments() const
{
    return {"setconf", m_interfaceName, m_handedPath};
}

SetWireGuardPrivateKey::SetWireGuardPrivateKey(const std::string& pathToWg,
                                               const std::string& interfaceName,
                                               const std::string& privateKeyFilePath,
                                               const std::string& handedPath, HandedFiles handed)
    : WireGuardProgramCommand(pathToWg)
    , m_interfaceName(interfaceName)
    , m_privateKeyFilePath(privateKeyFilePath)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardPrivateKey::arguments() const
{
    return {"set", m_interfaceName, "private-key", m_handedPath};
}

SetWireGuardPeer::SetWireGuardPeer(const std::string& pathToWg, const std::string& interfaceName,
                                   const std::string& peerPublicKey,
                                   const std::string& presharedKeyFilePath,
                                   const std::string& allowedIps, const std::string& endpointIp,
                                   int endpointPort, int keepAlive, const std::string& handedPath,
                                   HandedFiles handed)
    : WireGuardProgramCommand(pathToWg)
    , m_interfaceName(interfaceName)
    , m_peerPublicKey(peerPublicKey)
    , m_presharedKeyFilePath(presharedKeyFilePath)
    , m_allowedIps(allowedIps)
    , m_endpointIp(endpointIp)
    , m_endpointPort(endpointPort)
    , m_keepAlive(keepAlive)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardPeer::arguments() const
{
    std::vector<std::string> list = {"set", m_interfaceName, "peer", m_peerPublicKey};
    if (!m_handedPath.empty()) {
        list.push_back("preshared-key");
        list.push_back(m_handedPath);
    }
    list.insert(list.end(),
                {"allowed-ips", m_allowedIps, "endpoint",
                 m_endpointIp + ":" + std::to_string(m_endpointPort), "persistent-keepalive",
                 std::to_string(m_keepAlive)});
    return list;
}

WireGuardShowCommand::WireGuardShowCommand(const std::string& pathToWg,
                                           const std::string& interfaceName,
                                           const std::string& what)
    : WireGuardProgramCommand(pathToWg)
    , m_interfaceName(interfaceName)
    , m_what(what)
{
}

std::vector<std::string> WireGuardShowCommand::arguments() const
{
    return {"show", m_interfaceName, m_what};
}

GetWireGuardInterfaceInfo::GetWireGuardInterfaceInfo(const std::string& pathToWg,
                                                     const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "dump")
{
}

GetWireGuardTransferInfo::GetWireGuardTransferInfo(const std::string& pathToWg,
                                                   const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "transfer")
{
}

GetWireGuardHandShakeInfo::GetWireGuardHandShakeInfo(const std::string& pathToWg,
                                                     const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "latest-handshakes")
{
}

RemoveWireGuardPeer::RemoveWireGuardPeer(const std::string& pathToWg,
                                         const std::string& interfaceName,
                                         const std::string& peerPublicKey)
    : WireGuardProgramCommand(pathToWg)
    , m_interfaceName(interfaceName)
    , m_peerPublicKey(peerPublicKey)
{
}

std::vector<std::string> RemoveWireGuardPeer::arguments() const
{
    return {"set", m_interfaceName, "peer", m_peerPublicKey, "remove"};
}
