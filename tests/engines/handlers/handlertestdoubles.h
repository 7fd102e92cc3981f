#pragma once

// Doubles for the tests of single tunnel-event handlers: a start command,
// a VPN interface and a LAN blocker that write what they are asked into one
// journal, a pool the test steers, and a way to put an endpoint question
// to handlers as the tunnel controller does.

#include "backend/ippoolinterface.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/openvpnlifecyclehandler.h"
#include "engines/openvpn/remote.h"
#include "fixtures/recordingvpninterface.h"

#include <QList>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QStringList>

class RecordingCommand : public AbstractVpnCommand
{
public:
    QStringList calls;
    bool ipv6DisableNeeded = false;

    QString getProgram() override { return QStringLiteral("/Applications/Test.app/Contents/Helpers/Kalvix"); }
    void enableManagementUpDown() override { calls << "enableManagementUpDown"; }
    bool isIPv6DisableNeeded() override
    {
        calls << "isIPv6DisableNeeded";
        return ipv6DisableNeeded;
    }
    void start(QProcess&) override { calls << "start"; }
    void enableManagementQuery() override { calls << "enableManagementQuery"; }
    void setCipher(const BackendOpenVPNConfigCipher&) override { calls << "setCipher"; }
    void addRemote(const QHostAddress& address) override { calls << "addRemote " + address.toString(); }
    void setPersistTun() override { calls << "setPersistTun"; }
    void clearPersistTun() override { calls << "clearPersistTun"; }
    void setDirectConnection() override { calls << "setDirectConnection"; }
    void setHttpProxy(const QString& address, const QString& port) override
    {
        calls << "setHttpProxy " + address + " " + port;
    }
    void setSocks5Proxy(const QString& address, const QString& port) override
    {
        calls << "setSocks5Proxy " + address + " " + port;
    }
};

// Lives as long as the pf rules would; its birth and end go to the journal.
class RecordingBlocker : public LanBlokerAbstract
{
public:
    RecordingBlocker(QStringList& journal, QString host, bool allowLan)
        : m_journal(journal)
        , m_host(std::move(host))
    {
        m_journal << QString("blocker %1 %2").arg(m_host, allowLan ? "lan" : "server-only");
    }
    ~RecordingBlocker() override { m_journal << "blocker gone " + m_host; }

private:
    QStringList& m_journal;
    QString m_host;
};

// The shared recording interface, with what the handlers ask of it. Like
// the tun interface, it builds its blocker for the host of its own remote,
// and only when that is an address.
class HandlerVpnInterface : public RecordingVpnInterface
{
public:
    bool credentialsNeeded = true;
    // A blocker that cannot be made (the helper tool failed).
    bool blockerFails = false;

    QString remoteHost() const { return m_remote.getHost(); }

    void setInterfaceName(const QString& name) override { calls << "setInterfaceName " + name; }
    void setRemote(const Remote& remote) override
    {
        m_remote.setHost(remote.getHost());
        m_remote.setPort(remote.getPort());
        m_remote.setProtocol(remote.getProtocol());
        calls << QString("setRemote %1 %2 %3").arg(remote.getHost()).arg(remote.getPort()).arg(remote.getProtocol());
    }
    LanBlokerAbstract* getLanBlocker(QString programPath, bool allowLan) override
    {
        calls << "getLanBlocker " + programPath;
        if (blockerFails || QHostAddress(m_remote.getHost()).isNull())
            return nullptr;
        return new RecordingBlocker(calls, m_remote.getHost(), allowLan);
    }
    void add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override
    {
        calls << "add4Splitted " + nextHop.toString();
    }
    void remove4SplittedRoutesFromVPNInterface() override { calls << "remove4Splitted"; }
    void add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop) override
    {
        calls << "add4SplittedIPV6 " + nextHop.toString();
    }
    void remove4SplittedIPV6RoutesFromVPNInterface() override { calls << "remove4SplittedIPV6"; }
    bool areCredentialsNeeded() override { return credentialsNeeded; }
    // Each device named as possibly gone, in order ("" when none).
    QStringList devicesMayBeGone;
    void setDeviceMayBeGone(const QString& device) override { devicesMayBeGone << device; }

private:
    Remote m_remote;
};

// Hands the addresses it is given, one at a time: each shuffle moves on to
// the next, so a test knows which address a reshuffle brings.
class SteppingPool : public IpPoolInterface
{
public:
    explicit SteppingPool(QList<QHostAddress> addresses)
        : IpPoolInterface(STATIC_IP)
        , m_addresses(std::move(addresses))
    {
    }

    int shuffles = 0;

    bool hasAddress() const override { return !m_addresses.isEmpty(); }
    QHostAddress getFirstIp() const override
    {
        return m_addresses.isEmpty() ? QHostAddress() : m_addresses.at(shuffles % m_addresses.size());
    }
    void shuffleIps() override { ++shuffles; }
    QString toString() const override { return QStringLiteral("SteppingPool"); }

private:
    QList<QHostAddress> m_addresses;
};

// An endpoint question as the tunnel controller puts it: the gate with the
// controller's own lock, every handler in turn, then the controller's
// release. What the gate settled to is in `outcome`: "release", "abort" or
// "open".
struct EndpointQuestion
{
    Remote remote;
    QString outcome = QStringLiteral("open");

    EndpointQuestion(const QString& host, int port, const QString& protocol)
        : remote(host, port, protocol)
    {
        QObject::connect(&remote, &Remote::release, [this] { outcome = QStringLiteral("release"); });
        QObject::connect(&remote, &Remote::abort, [this] { outcome = QStringLiteral("abort"); });
    }

    void askOf(const QList<OpenVpnLifeCycleHandler*>& handlers)
    {
        RemoteLock* own = remote.getRemoteLock();
        for (OpenVpnLifeCycleHandler* handler : handlers)
            handler->onRemote(remote);
        own->release();
    }
};
