#pragma once

#include "helper-tool/command.h"
#include "helper-tool/handedfiles.h"

#include <string>
#include <vector>

// WireGuard interfaces: wireguard-go and wg from the tool's own directory,
// and rm for the control socket. The files a caller names reach wg as the
// tool's copies of what the caller could read (`handed`, opened by wg as
// `handedPath`), never by the caller's path.

// Runs one of the two WireGuard programs after checking its path; a refused
// path, or another program of the tool's directory, ends with "WireGuard: Err
// <code>".
class WireGuardProgramCommand : public AbstractExecCommand
{
public:
    ~WireGuardProgramCommand() override;
    int execute() override;

    // The file names of the two programs in the tool's directory.
    static const char* const WireGuardGo;
    static const char* const Wg;

protected:
    WireGuardProgramCommand(const std::string& programPath, const std::string& programName);
    virtual std::vector<std::string> arguments() const = 0;
    // The path test of the command's own program; false after reporting a
    // refusal, whose exit status is then in `status`.
    bool programVerified(int& status) const;
    const std::string& programPath() const { return m_programPath; }

private:
    std::string m_programPath;
    std::string m_programName;
};

class AddWireGuardInterface : public WireGuardProgramCommand
{
public:
    AddWireGuardInterface(const std::string& pathToWireGuardGo, const std::string& interfaceName);

protected:
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
};

class RemoveWireGuardInterface : public AbstractExecCommand
{
public:
    explicit RemoveWireGuardInterface(const std::string& interfaceName);
    ~RemoveWireGuardInterface() override;
    int execute() override;

private:
    std::string m_interfaceName;
};

class SetWireGuardConfFile : public WireGuardProgramCommand
{
public:
    SetWireGuardConfFile(const std::string& pathToWg, const std::string& interfaceName,
                         const std::string& confFilePath, const std::string& handedPath,
                         HandedFiles handed);

protected:
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
    std::string m_confFilePath;
    std::string m_handedPath;
    HandedFiles m_handed;
};

class SetWireGuardPrivateKey : public WireGuardProgramCommand
{
public:
    SetWireGuardPrivateKey(const std::string& pathToWg, const std::string& interfaceName,
                           const std::string& privateKeyFilePath, const std::string& handedPath,
                           HandedFiles handed);

protected:
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
    std::string m_privateKeyFilePath;
    std::string m_handedPath;
    HandedFiles m_handed;
};

// The preshared key is passed only when the caller could read a file with
// content at its path; then `handedPath` is not empty.
class SetWireGuardPeer : public WireGuardProgramCommand
{
public:
    SetWireGuardPeer(const std::string& pathToWg, const std::string& interfaceName,
                     const std::string& peerPublicKey, const std::string& presharedKeyFilePath,
                     const std::string& allowedIps, const std::string& endpointIp, int endpointPort,
                     int keepAlive, const std::string& handedPath, HandedFiles handed);

protected:
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
    std::string m_peerPublicKey;
    std::string m_presharedKeyFilePath;
    std::string m_allowedIps;
    std::string m_endpointIp;
    int m_endpointPort;
    int m_keepAlive;
    std::string m_handedPath;
    HandedFiles m_handed;
};

// "show <interface> <what>": dump, transfer or latest-handshakes.
class WireGuardShowCommand : public WireGuardProgramCommand
{
protected:
    WireGuardShowCommand(const std::string& pathToWg, const std::string& interfaceName,
                         const std::string& what);
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
    std::string m_what;
};

// The dump with the interface's private key replaced by PrivateKeyPlaceholder:
// wg runs as a child and its first field is rewritten on the way out, so no
// caller ever reads a key through the tool. The fields stay where a reader of
// the dump looks for them; nothing of the application uses the key.
class GetWireGuardInterfaceInfo : public WireGuardShowCommand
{
public:
    GetWireGuardInterfaceInfo(const std::string& pathToWg, const std::string& interfaceName);
    int execute() override;

    static const char* const PrivateKeyPlaceholder;
    // Rewrites a piece of wg's output: everything up to the first tab or
    // line end of the output is replaced once. `seenFirstField` carries the
    // state from one piece to the next.
    static std::string withoutPrivateKey(const std::string& piece, bool& seenFirstField);
};

class GetWireGuardTransferInfo : public WireGuardShowCommand
{
public:
    GetWireGuardTransferInfo(const std::string& pathToWg, const std::string& interfaceName);
};

class GetWireGuardHandShakeInfo : public WireGuardShowCommand
{
public:
    GetWireGuardHandShakeInfo(const std::string& pathToWg, const std::string& interfaceName);
};

class RemoveWireGuardPeer : public WireGuardProgramCommand
{
public:
    RemoveWireGuardPeer(const std::string& pathToWg, const std::string& interfaceName,
                        const std::string& peerPublicKey);

protected:
    std::vector<std::string> arguments() const override;

private:
    std::string m_interfaceName;
    std::string m_peerPublicKey;
};
