/*
 * Makes the system's WireGuard network interface, gives it its key, reads its state and removes
 * it. The utility handles the interface itself, its key, peers, MTU and state dump, while the
 * platform layer handles addresses, routes, name servers and leftovers. A reset comes first: it
 * records this object in the file-wide currentOwner, and removal and destruction touch the
 * interface only while that pointer still names this object.
 */
#include "macosxwireguardinterfacebase.h"

#include "config/backendsettings.h"
#include "engines/wireguard/macosxwireguardimpl.h"
#include "engines/wireguard/wireguardapinullimpl.h"
#include "engines/wireguard/wireguardexception.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardpeer.h"
#include "engines/wireguard/wireguardutilityfactory.h"
#include "platform/macos/lanblocker.h"
#include "platform/macos/macosxabstractionimpl.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTemporaryFile>
#include <QThread>

const QString MacOSXWireGuardInterfaceBase::HALVOREN_WIREGUARD_NAME = QStringLiteral("utun705");

namespace {

// The object that made "utun705" last; there is one such interface in the
// system at a time.
const MacOSXWireGuardInterfaceBase* currentOwner = nullptr;

// Turns a missing wireguard tool into a WireGuardException, so that callers have one type to
// catch; other exceptions pass through as they are. It runs while the members are initialised, so
// after a throw the object never exists and its destructor does not run.
QSharedPointer<WireGuardUtility> createUtility()
{
    try {
        return WireGuardUtilityFactory::create();
    } catch (const MacOSXWireGuardNotFound&) {
        const QString text = QStringLiteral("WireGuard: wireguard command not found in the system");
        qWarning().noquote() << text;
        throw WireGuardException(text);
    }
}

// wireguard-go ends once its control socket is removed, and takes its
// network interface with it a moment later; a new one of the same name
// cannot be made before. Like the helper tool's runs, this blocks.
void waitUntilGone(const QString& name)
{
    const int limitMs = 10000;
    QElapsedTimer elapsed;
    elapsed.start();
    while (QNetworkInterface::interfaceFromName(name).isValid()) {
        // Looks every 20 ms, so about 500 times before the limit. Running out of time is only
        // logged: the caller goes on, and a name still taken then shows up as a failed
        // addWireGuardInterface.
        if (elapsed.elapsed() > limitMs) {
            qWarning().noquote() << "WireGuard: interface still there after its removal: " + name;
            return;
        }
        QThread::msleep(20);
    }
}

void cleanup(MacOSXAbstractionImpl& os, const QString& name)
{
    // Read before the clean-up, because afterwards the interface may already be gone. The clean-up
    // itself runs either way.
    const bool existed = QNetworkInterface::interfaceFromName(name).isValid();
    os.cleanupWireGuardInterface(name);
    if (existed) {
        waitUntilGone(name);
    }
}

} // namespace

// No interface is made here: a reset calls privateKeyForInterface, which is still pure virtual at
// this stage, so the derived class has to start it. m_api begins with a null implementation, so
// there is an object to call before a derived class sets its own.
MacOSXWireGuardInterfaceBase::MacOSXWireGuardInterfaceBase(MacOSXAbstractionImpl& os)
    : m_os(&os)
    , m_utility(createUtility())
    , m_api(new WireGuardApiNullImpl)
{
}

MacOSXWireGuardInterfaceBase::~MacOSXWireGuardInterfaceBase()
{
    // The network interface goes with the object that made it; a newer
    // object's interface of the same name stays.
    if (ownsInterface()) {
        // An exception leaving a destructor would end the program, so a failed removal is only
        // logged.
        try {
            removeOwnInterface();
        } catch (const WireGuardException& exception) {
            qWarning().noquote() << "WireGuard: interface could not be removed: " + exception.message();
        }
        // Cleared even after a failed removal: the pointer would otherwise outlive this object,
        // and a later object placed at the same address would pass for the owner.
        currentOwner = nullptr;
    } else {
        qDebug() << "WireGuard: the interface belongs to a newer connection, it stays";
    }
}

MacOSXAbstractionImpl* MacOSXWireGuardInterfaceBase::layer(const char* step) const
{
    if (m_os.isNull()) {
        qWarning().noquote() << QStringLiteral("WireGuard: the platform layer is gone, step skipped: ")
                + QLatin1String(step);
    }
    return m_os.data();
}

void MacOSXWireGuardInterfaceBase::removeOwnInterface()
{
    // Tested directly, not through layer(), since nothing is skipped here: there is a second way
    // to remove the interface. This method neither checks nor clears ownership, which is up to its
    // callers, and the clean-up in the next reset does the waiting.
    if (m_os) {
        m_os->cleanupWireGuardInterface(HALVOREN_WIREGUARD_NAME);
        return;
    }
    // Released after the platform layer: the utility removes it alone, as
    // the layer would.
    qDebug() << "WireGuard: the platform layer is gone, the interface is removed through the utility";
    m_utility->removeWireGuardInterface(HALVOREN_WIREGUARD_NAME);
}

bool MacOSXWireGuardInterfaceBase::ownsInterface() const
{
    return currentOwner == this;
}

void MacOSXWireGuardInterfaceBase::resetWireGuardInterfaceInternal()
{
    MacOSXAbstractionImpl* os = layer("resetWireGuardInterface");
    if (!os) {
        throw WireGuardException(QStringLiteral("WireGuard: the platform layer is gone"));
    }
    BackendSettings settings;
    const QString lastName = settings.getWireGuardInterfaceName();
    // With "utun9" recorded, utun9 is cleaned up first and utun705 after it; with nothing or
    // utun705 recorded, only the call below runs.
    if (!lastName.isEmpty() && lastName != HALVOREN_WIREGUARD_NAME) {
        cleanup(*os, lastName);
    }
    cleanup(*os, HALVOREN_WIREGUARD_NAME);
    // Whoever made the interface before has none now.
    currentOwner = nullptr;
    // If this fails, currentOwner stays null, so no object later tries to remove an interface it
    // did not make, and the recorded name keeps its old value.
    if (!m_utility->addWireGuardInterface(HALVOREN_WIREGUARD_NAME, HALVOREN_WIREGUARD_NAME)) {
        const QString text = QStringLiteral("WireGuard: Add Interface process did not complete");
        qWarning().noquote() << text;
        throw WireGuardException(text);
    }
    // Taken before the key step, which may still throw: the interface exists by now, and only its
    // owner removes it. When a derived constructor lets that exception out, the base destructor
    // still runs and takes the keyless interface away.
    currentOwner = this;
    settings.setWireGuardInterfaceName(HALVOREN_WIREGUARD_NAME);

    const QByteArray key = privateKeyForInterface();
    // The key reaches wg only through an owner-only file, removed when this
    // step ends, however it ends.
    QTemporaryFile keyFile;
    // A short write counts as a failure too. flush() empties Qt's own buffer, so that a reader
    // opening the file by name sees the whole key.
    if (!keyFile.open() || keyFile.write(key) != key.size() || !keyFile.flush()) {
        qDebug() << "WireGuard: fail creating temporary file for private key";
        throw WireGuardException(QStringLiteral("WireGuard: PrivateKey file could not be created"));
    }
    // Closing keeps the file on disk; QTemporaryFile deletes it when keyFile goes out of scope,
    // which must not happen before the key has been set.
    keyFile.close();
    if (!m_utility->setPrivateKeyToInterface(HALVOREN_WIREGUARD_NAME, keyFile.fileName())) {
        qDebug() << "WireGuard: fail creating temporary file for private key";
        throw WireGuardException(QStringLiteral("WireGuard: PrivateKey file could not be created"));
    }
}

void MacOSXWireGuardInterfaceBase::setInterfaceName(const QString&) {}

// Has to run before getLanBlocker, which ignores its own address argument and uses the host stored
// here. Anything in the passed Remote besides host, port and protocol is dropped.
void MacOSXWireGuardInterfaceBase::setRemote(const Remote& remote)
{
    m_remote.setHost(remote.getHost());
    m_remote.setPort(remote.getPort());
    m_remote.setProtocol(remote.getProtocol());
}

void MacOSXWireGuardInterfaceBase::setSecureTunnelPort(int port)
{
    m_secureTunnelPort = port;
}

void MacOSXWireGuardInterfaceBase::setNameServers(const QString& key, const QList<QString>& servers)
{
    if (MacOSXAbstractionImpl* os = layer("setNameServersToVpn")) {
        os->setNameServersToVpn(key, servers);
    }
}

LanBlokerAbstract* MacOSXWireGuardInterfaceBase::getLanBlocker(QString, bool allowLan)
{
    return LanBlocker::getLanBlocker(m_remote.getHost(), allowLan);
}

void MacOSXWireGuardInterfaceBase::setVPNInterfaceIPV4AddressAndGateway(const QString&, const QHostAddress& address,
                                                                        const QHostAddress& netmask,
                                                                        const QHostAddress& gateway)
{
    if (MacOSXAbstractionImpl* os = layer("setVPNInterfaceIPV4AddressAndGateway")) {
        os->setVPNInterfaceIPV4AddressAndGateway(HALVOREN_WIREGUARD_NAME, address, netmask, gateway);
    }
}

void MacOSXWireGuardInterfaceBase::deleteVPNInterfaceIPV4Address(const QString&, const QHostAddress& address,
                                                                 const QHostAddress& unused)
{
    if (MacOSXAbstractionImpl* os = layer("deleteVPNInterfaceIPV4Address")) {
        os->deleteVPNInterfaceIPV4Address(HALVOREN_WIREGUARD_NAME, address, unused);
    }
}

void MacOSXWireGuardInterfaceBase::setVPNInterfaceIPV6Address(const QString&, const QHostAddress& address)
{
    if (MacOSXAbstractionImpl* os = layer("setVPNInterfaceIPV6Address")) {
        os->setVPNInterfaceIPV6Address(HALVOREN_WIREGUARD_NAME, address);
    }
}

void MacOSXWireGuardInterfaceBase::deleteVPNInterfaceIPV6Address(const QString&, const QHostAddress& address)
{
    if (MacOSXAbstractionImpl* os = layer("deleteVPNInterfaceIPV6Address")) {
        os->deleteVPNInterfaceIPV6Address(HALVOREN_WIREGUARD_NAME, address);
    }
}

void MacOSXWireGuardInterfaceBase::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress&)
{
    // The quarter routes go through the interface, not a next hop.
    QString name = HALVOREN_WIREGUARD_NAME;
    if (MacOSXAbstractionImpl* os = layer("add4SplittedRoutesToVPNInterfaceThroughInterface")) {
        os->add4SplittedRoutesToVPNInterfaceThroughInterface(name);
    }
}

void MacOSXWireGuardInterfaceBase::add4SplittedRoutesToVPNInterfaceThroughInterface(QString&)
{
    // A local copy is passed on, so nothing the layer may do to its argument reaches the constant
    // or the caller's string.
    QString name = HALVOREN_WIREGUARD_NAME;
    if (MacOSXAbstractionImpl* os = layer("add4SplittedRoutesToVPNInterfaceThroughInterface")) {
        os->add4SplittedRoutesToVPNInterfaceThroughInterface(name);
    }
}

void MacOSXWireGuardInterfaceBase::remove4SplittedRoutesFromVPNInterface()
{
    if (MacOSXAbstractionImpl* os = layer("remove4SplittedRoutesFromVPNInterface")) {
        os->remove4SplittedRoutesFromVPNInterface();
    }
}

// Unlike the IPv4 variant, which drops the next hop, this one hands it on to the layer.
void MacOSXWireGuardInterfaceBase::add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& nextHop)
{
    if (MacOSXAbstractionImpl* os = layer("add4SplittedIPV6RoutesToVPNInterfaceWithNextHop")) {
        os->add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(nextHop);
    }
}

void MacOSXWireGuardInterfaceBase::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString&)
{
    QString name = HALVOREN_WIREGUARD_NAME;
    if (MacOSXAbstractionImpl* os = layer("add4SplittedIPV6RoutesToVPNInterfaceThroughInterface")) {
        os->add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(name);
    }
}

void MacOSXWireGuardInterfaceBase::remove4SplittedIPV6RoutesFromVPNInterface()
{
    if (MacOSXAbstractionImpl* os = layer("remove4SplittedIPV6RoutesFromVPNInterface")) {
        os->remove4SplittedIPV6RoutesFromVPNInterface();
    }
}

// The entry that reports a failed reset as false. The interface may then still exist without its
// key, owned by this object, if the key step was what failed.
bool MacOSXWireGuardInterfaceBase::resetWireGuardInterface()
{
    try {
        resetWireGuardInterfaceInternal();
        return true;
    } catch (const WireGuardException& exception) {
        qWarning().noquote() << "WireGuard: interface could not be resetted: " + exception.message();
        return false;
    }
}

bool MacOSXWireGuardInterfaceBase::setWireGuardPeer(const QString& peerPublicKey, const QString& presharedKey,
                                                    const QList<QHostAddress>& allowedIps,
                                                    QList<int> allowedIpsPrefixLengths, const QHostAddress& endpoint,
                                                    int endpointPort, int keepAlive)
{
    const bool set = m_utility->setPeer(HALVOREN_WIREGUARD_NAME, peerPublicKey, presharedKey, allowedIps,
                                        allowedIpsPrefixLengths, endpoint, endpointPort, keepAlive);
    if (!set) {
        qWarning() << "WireGuard: Could not add Peer";
    }
    return set;
}

// Calls that read the state, such as isWireGuardInterfaceUp or getWireGuardTransferBytes, replace
// the records, so pointers from an earlier call must not be used after them.
QList<WireGuardInterfaceInfo*> MacOSXWireGuardInterfaceBase::getWireGuardInterface()
{
    m_parser.parseShowInterfaceDump(HALVOREN_WIREGUARD_NAME, m_utility->getInterfaceDump(HALVOREN_WIREGUARD_NAME));
    return m_parser.interfaces();
}

bool MacOSXWireGuardInterfaceBase::removeAllWireGuardPeers()
{
    const QList<WireGuardInterfaceInfo*> interfaces = getWireGuardInterface();
    if (interfaces.isEmpty() || interfaces.first()->peers().isEmpty()) {
        qDebug() << "No WireGuard peers to remove";
        return true;
    }
    // Keys copied first: the records go with the next read.
    QStringList keys;
    for (const WireGuardPeer* peer : interfaces.first()->peers()) {
        keys << peer->publicKey();
    }
    // Stops at the first failure: of keys A, B and C with B failing, A is already gone, C is left
    // in place and the answer is false.
    for (const QString& key : keys) {
        if (!m_utility->removePeer(HALVOREN_WIREGUARD_NAME, key)) {
            qWarning().noquote() << "WireGuard: Could not remove peer " + key;
            return false;
        }
    }
    return true;
}

bool MacOSXWireGuardInterfaceBase::isWireGuardInterfaceUp()
{
    return !getWireGuardInterface().isEmpty();
}

bool MacOSXWireGuardInterfaceBase::removeWireGuardInterface()
{
    if (!ownsInterface()) {
        qDebug() << "WireGuard: the interface belongs to a newer connection, it stays";
        return true;
    }
    try {
        removeOwnInterface();
    } catch (const WireGuardException& exception) {
        qWarning().noquote() << "WireGuard: interface could not be removed: " + exception.message();
        return false;
    }
    // Reached only after a removal that did not throw. Otherwise the object stays the owner, so a
    // later call or the destructor tries again.
    currentOwner = nullptr;
    return true;
}

VpnDateTime MacOSXWireGuardInterfaceBase::getWireGuardLatestHandShake()
{
    VpnDateTime handshake;
    const QList<WireGuardInterfaceInfo*> interfaces = getWireGuardInterface();
    if (interfaces.isEmpty() || interfaces.first()->peers().isEmpty()) {
        qDebug() << " No Interface Available";
        return handshake;
    }
    const QDateTime latest = interfaces.first()->peers().first()->latestHandshake();
    // Only the first peer is looked at. Without a valid handshake time the default VpnDateTime
    // goes back, the same as with no interface.
    if (latest.isValid()) {
        handshake.setDate(latest);
    }
    return handshake;
}

ByteCount MacOSXWireGuardInterfaceBase::getWireGuardTransferBytes()
{
    const QList<WireGuardInterfaceInfo*> interfaces = getWireGuardInterface();
    if (interfaces.isEmpty() || interfaces.first()->peers().isEmpty()) {
        qDebug() << " No Interface Available";
        return ByteCount(0, 0);
    }
    // Received bytes come first, sent bytes second, again for the first peer only.
    const WireGuardPeer* peer = interfaces.first()->peers().first();
    return ByteCount(peer->transferRx(), peer->transferTx());
}

QString MacOSXWireGuardInterfaceBase::getInterfaceName()
{
    return HALVOREN_WIREGUARD_NAME;
}

bool MacOSXWireGuardInterfaceBase::setWireGuardMtu(int mtu)
{
    return m_utility->setWireGuardMtu(HALVOREN_WIREGUARD_NAME, mtu);
}
