/*
 * Declares the interface through which a tunnel controller reports to the rest of the connection,
 * from filling in the command to the end of the process and its management connection. All events
 * are pure virtual, so a handler defines each one or derives from a class that does.
 */
#pragma once

#include <QString>

class AbstractVpnCommand;
class ByteCount;
class Hold;
class OpenVpnGenericState;
class PushedOptions;
class QProcess;
class Remote;

// The sixteen events of a tunnel program's life. Every tunnel controller
// raises them; each concern of a connection is one handler of them.
class OpenVpnLifeCycleHandler
{
public:
    virtual ~OpenVpnLifeCycleHandler() = default;

    // The command is passed for changing, since the handlers fill in its arguments before the
    // start.
    virtual void onOpenVpnPrepareArguments(AbstractVpnCommand& command) = 0;
    virtual void onOpenVpnStarted(QProcess* process) = 0;
    virtual void onOpenVpnFailedToStart() = 0;
    virtual void onOpenVpnTerminated() = 0;
    virtual void onManagementSocketConnected() = 0;
    // Not const, like the remote: handlers act on the gate to let openvpn go on.
    virtual void onHold(Hold& hold) = 0;
    virtual void onState(const OpenVpnGenericState& state) = 0;
    virtual void onPassword(int failedAttempts) = 0;
    virtual void onByteCount(const ByteCount& byteCount) = 0;
    virtual void onFatal(const QString& message) = 0;
    virtual void onManagementSocketDisconnected() = 0;
    virtual void onRemote(Remote& remote) = 0;
    virtual void onUp(const PushedOptions& options) = 0;
    virtual void onDown(const PushedOptions& options) = 0;
    virtual void onTlsCipher(const QString& protocolVersion, const QString& cipherSuite) = 0;
    virtual void onDtlsCipher(const QString& protocolVersion, const QString& cipher) = 0;
};
