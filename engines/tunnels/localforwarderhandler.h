#pragma once

#include "engines/openvpn/nullhandler.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class ConnectionParameters;
class HoldLock;
class IpPoolList;
class OsAbstraction;
class RemoteLock;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// What the stealth tunnels' handlers share: a local forwarder program
// (stunnel, the websocket tunnel client, ss-local) that carries OpenVPN to
// the server, one of OpenVPN's questions held until the forwarder listens,
// the server's route, and states reported with the real server address.
class LocalForwarderHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    ~LocalForwarderHandler() override;

    void onState(const OpenVpnGenericState& state) override;

    int localPort() const { return m_localPort; }
    QHostAddress serverAddress() const { return m_serverAddress; }

public slots:
    void processStandardOutput();
    void processStandardError();
    // One read of the forwarder's output, either channel.
    virtual void processBuffer(const QByteArray& buffer) = 0;
    void onProgramFinished();

protected:
    // Which of OpenVPN's questions waits for the forwarder.
    enum class Gate { Remote, Hold };

    // Where every forwarder listens.
    static const QString LOCALHOST;

    // `name` starts the forwarder's output and error lines ("STunnel");
    // `routeLogPrefix` the lines about the server's route.
    LocalForwarderHandler(const QString& name, const QString& routeLogPrefix, Gate gate, OsAbstraction& os,
                          QSharedPointer<VpnInterface> vpnInterface, QSharedPointer<ConnectionParameters> parameters,
                          IpPoolList& ipPoolList, VpnFrontend& frontend, VpnStateTracker& tracker);

    void takeLock(RemoteLock* lock);
    void takeLock(HoldLock* lock);
    bool holdsLock() const;
    void fail(const QString& message, const QString& informativeText);
    void abortLock();
    void releaseLock();

    // The server's address from the pools, its route protected; a failure
    // when the pools have none.
    bool takeServerFromPools();
    // OpenVPN asks again: the server's route, made anew.
    void protectServerRouteAgain();
    // Starts the forwarder; when it does not start in time, logs that,
    // kills it and returns false.
    bool startProgram(const QString& program, const QStringList& arguments);
    // The forwarder has ended; the question is aborted already.
    virtual void forwarderFinished() {}

    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_vpnInterface;
    QSharedPointer<ConnectionParameters> m_parameters;
    IpPoolList& m_ipPoolList;
    QProcess m_process;
    QHostAddress m_serverAddress;
    int m_localPort;
    VpnFrontend& m_frontend;
    const QString m_name;
    const QString m_routeLogPrefix;

private:
    void logLockVanished() const;

    const Gate m_gate;
    QPointer<RemoteLock> m_remoteLock;
    QPointer<HoldLock> m_holdLock;
    VpnStateTracker& m_tracker;
};
