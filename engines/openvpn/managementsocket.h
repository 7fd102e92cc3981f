#pragma once

#include "abstractmanagementsocket.h"
#include "backend/defaultroutemonitor.h"
#include "enginelistener.h"
#include "pushedoptions.h"

#include <QByteArray>
#include <QProcess>
#include <QSharedPointer>
#include <QTimer>

#include <memory>

class AbstractVpnCommand;
class Hold;
class OpenVpnConnectionParameters;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class Remote;

// The controller of one OpenVPN tunnel. It listens on 127.0.0.1 for
// openvpn's management interface, starts openvpn through the helper tool
// (openvpn connects back as the client), turns the management messages into
// tunnel events for its handler, answers openvpn's hold and server
// questions once every handler has released them, stops openvpn on
// request, and reports the end of the run once the process has ended and
// the management connection is closed.
//
// The management connection carries the credentials and steers the
// tunnel, so exactly one connection is accepted per run, and only from the
// openvpn process started for it; anything else is closed at once and
// logged.
class ManagementSocket : public AbstractManagementSocket, public DefaultRouteMonitorListener
{
    Q_OBJECT

public:
    ManagementSocket(OsAbstraction& os, QSharedPointer<OpenVpnConnectionParameters> parameters,
                     QSharedPointer<OpenVpnLifeCycleHandler> handler);
    ~ManagementSocket() override;

    bool isVPNRunning() override;
    // The one writer of the management connection: the text, then a line
    // feed.
    void sendCommand(const QString& text);
    // The port openvpn is told to connect to; 0 while not listening.
    quint16 managementPort() const;

    void onOnline() override;
    void onOffline() override;
    void reconnect() override;

public slots:
    void connectionAccepted();
    void connectionClosed();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void readStdErr();
    void readStdOut();
    void startVPN() override;
    void sendSigTerm() override;
    void sendUsernamePassword(const QString& username, const QString& password) override;
    void holdRelease();
    void holdAbort();
    void remoteLockRelease_onOpenVPNTrigger();
    void remoteLockRelease_onReconnect();
    void remoteLockAbort();

protected:
    // The start command of one run. Tests of the protocol put in a command
    // that starts a program of theirs in place of the helper tool.
    virtual std::unique_ptr<AbstractVpnCommand> createCommand(int managementPort);
    // One line of the management connection as the listener frames it
    // (without its line feed, trimmed); tests of the reader feed lines here
    // without a connection.
    void handleMessageFromOpenVpn(QByteArray& line);

private:
    void handleHold();
    void handleLog(const QByteArray& rest);
    void handleRemote(const QByteArray& rest);
    void handleState(const QByteArray& line);
    void handleByteCount(const QByteArray& rest);
    void handleUpDown(const QByteArray& line);
    void notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();
    void reconnectVPN();
    // Drops a gate that is replaced before it settled: its late release
    // or abort must not answer for its successor.
    void dropGate(QObject* gate);
    // After a server answer: openvpn 2.6 then sits in its management loop
    // until the wall clock's next whole second has passed, and each pass of
    // that loop blocks for up to a second unless a line arrives. So a
    // harmless command just after that second ends the wait, unless openvpn
    // has shown meanwhile that it went on.
    void armRemoteNudge();
    void sendRemoteNudge();
    static QString escape(const QString& text, const QString& label);
    static void logOutput(const char* prefix, const QByteArray& output);

    OsAbstraction& m_os;
    QSharedPointer<OpenVpnConnectionParameters> m_parameters;
    QProcess m_process;
    EngineListener m_listener;
    QSharedPointer<OpenVpnLifeCycleHandler> m_handler;
    int m_holdCount = 0;
    Hold* m_currentHold = nullptr;
    Remote* m_currentRemote = nullptr;
    Remote* m_lastRemote = nullptr;
    int m_passwordFailures = 0;
    bool m_connected = false;
    PushedOptions m_pushedOptions;
    DefaultRouteMonitor m_routeMonitor;
    // Per run: a management connection was accepted, and the end is still
    // to be reported.
    bool m_connectionAccepted = false;
    bool m_runActive = false;
    // Single shot: armed by a server answer, stopped by the next
    // notification from openvpn.
    QTimer m_remoteNudge;
};
