#pragma once

#include "config/backendsettings.h"
#include "engines/openvpn/nullhandler.h"

#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class RemoteLock;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// Carries OpenVPN inside TLS: on the first server question it starts
// stunnel as a client proxy listening on 127.0.0.1 and relaying to the
// server's stunnel port, and answers OpenVPN with 127.0.0.1 and that local
// port once stunnel reports its configuration successful. States are
// reported with the real server address; stunnel goes with the tunnel.
class STunnelHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    STunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                   QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList, VpnFrontend& frontend,
                   VpnStateTracker& tracker, BackendSettings::STunnelVersion version);
    ~STunnelHandler() override;

    static int randomPortBetween10000and20000();

    // What one line of stunnel's output says: any line with a "!" in it
    // is an error, otherwise "Configuration successful" means ready.
    enum class OutputLine { Other, Ready, Error };
    static OutputLine readOutputLine(const QByteArray& line);

    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;
    void onRemote(Remote& remote) override;

    int localPort() const { return m_localPort; }
    QHostAddress serverAddress() const { return m_serverAddress; }

public slots:
    void processStandardOutput();
    void processStandardError();
    void processBuffer(const QByteArray& buffer);
    void onSTunnelProgramFinished();

private:
    void startSTunnel();
    void fail(const QString& message, const QString& informativeText);
    void abortLock();
    void releaseLock();

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_vpnInterface;
    QSharedPointer<ConnectionParameters> m_parameters;
    IpPoolList& m_ipPoolList;
    QProcess m_process;
    QHostAddress m_serverAddress;
    int m_localPort;
    QPointer<RemoteLock> m_remoteLock;
    QFile m_configFile;
    VpnFrontend& m_frontend;
    VpnStateTracker& m_tracker;
    BackendSettings::STunnelVersion m_version;
};
