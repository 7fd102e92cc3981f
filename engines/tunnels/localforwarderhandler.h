#pragma once

#include "engines/openvpn/nullhandler.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class RemoteLock;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// What the stunnel and websocket-tunnel handlers share: on OpenVPN's first
// server question they start a local forwarder to the server, hold that
// question until the forwarder says it listens, and answer it with
// 127.0.0.1 and the forwarder's local port. States are reported with the
// real server address; the forwarder goes with the tunnel.
class LocalForwarderHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    ~LocalForwarderHandler() override;

    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;
    void onRemote(Remote& remote) override;

    int localPort() const { return m_localPort; }
    QHostAddress serverAddress() const { return m_serverAddress; }

public slots:
    void processStandardOutput();
    void processStandardError();
    // One read of the forwarder's output, either channel.
    virtual void processBuffer(const QByteArray& buffer) = 0;
    void onProgramFinished();

protected:
    // `name` starts the forwarder's output and error lines ("STunnel");
    // `routeLogPrefix` the lines about the server's route.
    LocalForwarderHandler(const QString& name, const QString& routeLogPrefix, OsAbstraction& os,
                          QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters> parameters,
                          IpPoolList& ipPoolList, VpnFrontend& frontend, VpnStateTracker& tracker);

    // Starts the forwarder for m_serverAddress on m_localPort; reports its
    // own failures through fail().
    virtual void startForwarder() = 0;
    // The server port the forwarder reaches, for the VPN interface.
    virtual int secureTunnelPort() const = 0;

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
    VpnFrontend& m_frontend;

private:
    const QString m_name;
    const QString m_routeLogPrefix;
    QPointer<RemoteLock> m_remoteLock;
    VpnStateTracker& m_tracker;
};
