#pragma once

#include "backend/defaultroutemonitor.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "engines/openvpn/enginelistener.h"
#include "engines/openvpn/pushedoptions.h"
#include "model/serversiteproperties.h"

#include <QByteArray>
#include <QProcess>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

#include <memory>

class AbstractVpnCommand;
class OpenConnectConnectionParameters;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class Remote;
class VpnFrontend;
class VpnInterface;

// The controller of one OpenConnect tunnel. It listens on 127.0.0.1 for
// openconnect's two connections (the command connection, which carries
// openconnect's requests and progress and the answers to them, and the
// status connection, which carries the status requests), starts
// openconnect through the helper tool once every handler has released the
// server choice, turns what openconnect reports into tunnel events for its
// handler, runs the vpnc script in-process, asks for the traffic counters
// every three seconds while the tunnel is up, and reports the end of the
// tunnel once both the process and the command connection are gone.
//
// The command connection carries the credentials and makes the
// application change interfaces, routes and DNS servers, so both ports
// accept only the openconnect process started for the run; anything else
// is closed at once and logged, and leaves no trace.
//
// openconnect checks the server's certificate against the system's CAs and
// the configuration's trusted CAs, which it asks for first. When that
// check fails and openconnect asks whether to trust the certificate
// anyway, the answer is no: the run stops and the user is told that the
// server could not be verified.
class OpenConnectManagementSocket : public AbstractManagementSocket, public DefaultRouteMonitorListener
{
    Q_OBJECT

public:
    static constexpr int STATUS_INTERVAL_MS = 3000;
    static constexpr int CONNECTED_STATE_DELAY_MS = 10000;

    OpenConnectManagementSocket(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface, VpnFrontend& frontend,
                                QSharedPointer<OpenConnectConnectionParameters> parameters,
                                QSharedPointer<OpenVpnLifeCycleHandler> handler);
    ~OpenConnectManagementSocket() override;

    bool isVPNRunning() override;
    // The ports openconnect is told to connect to; 0 while not listening.
    quint16 commandPort() const;
    quint16 statusPort() const;

    void onOnline() override;
    void onOffline() override;
    void reconnect() override;

public slots:
    void connectionAccepted_cmd_fd();
    void connectionAccepted_cmd_fd_write();
    void connectionClosed_cmd_fd();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readStdErr();
    void readStdOut();
    void statusRequest();
    void startVPN() override;
    void sendSigTerm() override;
    void sendUsernamePassword(const QString& username, const QString& password) override;
    void sendUsernameOrPasswordToManagementSocket();
    void remoteLockRelease_onStart();
    void remoteLockRelease_onReconnect();
    void remoteLockAbort();
    void sendConnectedState();

protected:
    // The start command of one run. Tests of the protocol put in a command
    // that starts a program of theirs in place of the helper tool.
    virtual std::unique_ptr<AbstractVpnCommand> createCommand(const QString& host, int port,
                                                              ServerSiteProperties::Protocol protocol);
    // For tests, which move time instead of waiting for it.
    QTimer& statusTimer() { return m_statusTimer; }
    QTimer& connectedStateTimer() { return m_connectedStateTimer; }
    // One line of the command connection as its listener frames it
    // (without its line feed, trimmed); tests of the reader feed lines here
    // without a connection.
    void handleMessageFromOpenConnectCmdFdSocket(QByteArray& line);
    // The tunnel's and the server's addresses kept for the connected state
    // ("n/a" until reported).
    const QString& localAddress() const { return m_localAddress; }
    const QString& remoteAddress() const { return m_remoteAddress; }

private:
    void handleProgress(const QString& payload);
    void credentialStep();
    void refuseCertificate();
    void sendTrustedCaCertificates();
    void runScript();
    void handleTlsCipher(const QString& payload);
    void handleDtlsCipher(const QString& payload);
    void addDnsServer(int option, const QString& value);
    void sendCommandToCmdFdSocket(const QString& text);
    void sendCommandToCmdFdWriteSocket(const QString& text);
    static void send(const EngineListener& listener, const QString& text, const char* nullWarning);
    void runVpncScriptCleanup();
    void notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
    void reconnectVPN();
    void dropPendingRemote();
    void loginFailed();
    static QString escape(const QString& text, const QString& label);
    static void logOutput(const char* prefix, const QByteArray& output);

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_vpnInterface;
    VpnFrontend& m_frontend;
    QSharedPointer<OpenConnectConnectionParameters> m_parameters;
    QProcess m_process;
    // The command connection and the status connection.
    EngineListener m_cmdFd;
    EngineListener m_cmdFdWrite;
    QSharedPointer<OpenVpnLifeCycleHandler> m_handler;
    int m_passwordRequestCount = 0;
    bool m_cmdFdConnected = false;
    PushedOptions m_pushedOptions;
    QString m_username;
    QString m_password;
    bool m_usernameRequested = false;
    bool m_passwordRequested = false;
    QString m_serverCertificate;
    QString m_remoteAddress;
    QString m_localAddress;
    QTimer m_statusTimer;
    Remote* m_pendingRemote = nullptr;
    Remote* m_lastRemote = nullptr;
    QString m_lastError;
    QTimer m_connectedStateTimer;
    DefaultRouteMonitor m_routeMonitor;
    // Per run: openconnect was started and its end is still to be reported.
    bool m_runActive = false;
    // Per run: an error already reached the handlers, so the last error is
    // not raised again at the end; one error per failed run.
    bool m_fatalRaised = false;
    // The pending server choice is the one of a start, not of a reconnect.
    bool m_pendingIsStart = false;
};
