/*
 * Ties a local WireGuard interface to the server's setup API. Construction settles the private key
 * and then resets the interface with it; the API requests later read the public key back from the
 * interface and send it. setWireGuardApi has to come first, as the other API methods use m_api
 * without testing it, and setWireGuardRemote must name the server before a request is sent.
 */
#include "macosxwireguardinterface.h"

#include "engines/wireguard/wireguardapi.h"
#include "engines/wireguard/wireguardapiimpl.h"
#include "engines/wireguard/wireguardexception.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"
#include "engines/wireguard/wireguardutility.h"

#include <QDebug>

QSharedPointer<VpnInterface> MacOSXWireGuardInterface::createInterface(MacOSXAbstractionImpl& os)
{
    return QSharedPointer<VpnInterface>(new MacOSXWireGuardInterface(os, false));
}

QSharedPointer<VpnInterface> MacOSXWireGuardInterface::createInterfaceForceDynamicIp(MacOSXAbstractionImpl& os)
{
    return QSharedPointer<VpnInterface>(new MacOSXWireGuardInterface(os, true));
}

QSharedPointer<VpnInterface> MacOSXWireGuardInterface::createInterfaceWithCustomKey(MacOSXAbstractionImpl& os,
                                                                                   QByteArray key)
{
    return QSharedPointer<VpnInterface>(new MacOSXWireGuardInterface(os, key));
}

MacOSXWireGuardInterface::MacOSXWireGuardInterface(MacOSXAbstractionImpl& os, bool forceDynamicIp)
    : MacOSXWireGuardInterfaceBase(os)
    , m_forceDynamicIp(forceDynamicIp)
{
    m_privateKey = generatePrivateKey();
    // The reset belongs here, after the key is set: during the base constructor a virtual call
    // would not yet reach this class's privateKeyForInterface.
    resetWireGuardInterfaceInternal();
}

MacOSXWireGuardInterface::MacOSXWireGuardInterface(MacOSXAbstractionImpl& os, const QByteArray& privateKey)
    : MacOSXWireGuardInterfaceBase(os)
    , m_forceDynamicIp(false)
    , m_privateKey(privateKey)
{
    resetWireGuardInterfaceInternal();
}

// An empty result means wg failed. The exception then leaves the constructor, so no interface
// object comes into being without a key.
QByteArray MacOSXWireGuardInterface::generatePrivateKey()
{
    // wg's line end stays; wg reads the key file with it.
    const QByteArray key = m_utility->genPrivateKey().toLocal8Bit();
    if (key.isEmpty()) {
        qDebug() << "WireGuard: fail generating a privateKey";
        throw WireGuardException(QStringLiteral("WireGuard: PrivateKey could not be generated"));
    }
    return key;
}

QByteArray MacOSXWireGuardInterface::privateKeyForInterface()
{
    return m_privateKey;
}

QByteArray MacOSXWireGuardInterface::getWireGuardPublicKey()
{
    // The key is asked of the running interface, not derived from m_privateKey; the first
    // interface listed supplies it.
    const QList<WireGuardInterfaceInfo*> interfaces = getWireGuardInterface();
    if (interfaces.isEmpty()) {
        qDebug() << " No Interface Available";
        return QByteArray();
    }
    return interfaces.first()->publicKey().toUtf8();
}

void MacOSXWireGuardInterface::setWireGuardApi(QNetworkAccessManager* accessManager,
                                               WireGuardApiCallbacks* callbacks)
{
    // A second call replaces the API object, and the host and port set on the old one do not carry
    // over.
    m_api = QSharedPointer<WireGuardApi>(new WireGuardApiImpl(accessManager, callbacks));
}

void MacOSXWireGuardInterface::tearDownWireGuardConnection()
{
    m_api->tearDownConnection(QString::fromUtf8(getWireGuardPublicKey()));
}

void MacOSXWireGuardInterface::setUpWireGuardConnection(const QString& username, const QString& password)
{
    // Sent also without a readable key: the server then refuses it.
    const QString publicKey = QString::fromUtf8(getWireGuardPublicKey());
    // The flag is fixed at construction and is false for an interface with a given key. It affects
    // this request but not reAuthConnect.
    if (m_forceDynamicIp) {
        m_api->setupConnectionForceDynamicIp(publicKey, username, password);
    } else {
        m_api->setupConnection(publicKey, username, password);
    }
}

void MacOSXWireGuardInterface::refreshWireGuardConnection(const QString& username, const QString& password)
{
    m_api->reAuthConnect(QString::fromUtf8(getWireGuardPublicKey()), username, password);
}

void MacOSXWireGuardInterface::setWireGuardRemote(QString host, int port)
{
    m_api->setHost(host);
    m_api->setPort(port);
}
