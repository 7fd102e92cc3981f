/*
 * Supplies the private key and the setup client for a tunnel described by a WireGuardConfig. The
 * constructor makes and keys the interface at once; setWireGuardApi has to follow before
 * setUpWireGuardConnection, which then gets its answer from the configuration through the
 * callbacks.
 */
#include "macosxwireguardinterfacewithcustomconfig.h"

#include "engines/wireguard/wireguardapi.h"
#include "engines/wireguard/wireguardapidirectcallback.h"
#include "engines/wireguard/wireguardexception.h"
#include "engines/wireguard/wireguardinterfaceinfo.h"

#include <QDebug>

MacOSXWireGuardInterfaceWithCustomConfig::MacOSXWireGuardInterfaceWithCustomConfig(MacOSXAbstractionImpl& os,
                                                                                   const WireGuardConfig& config)
    : MacOSXWireGuardInterfaceBase(os)
    , m_config(config)
{
    // The call has to sit here: in this body privateKeyForInterface resolves to this class, and
    // m_config is already filled in. If it throws, the base destructor removes an interface made
    // by then.
    resetWireGuardInterfaceInternal();
}

QByteArray MacOSXWireGuardInterfaceWithCustomConfig::privateKeyForInterface()
{
    const QByteArray key = m_config.privateKey.toLocal8Bit();
    if (key.isEmpty()) {
        qDebug() << "WireGuard: no private key found in configuration file";
        throw WireGuardException(QStringLiteral("WireGuard: PrivateKey could not be read"));
    }
    return key;
}

void MacOSXWireGuardInterfaceWithCustomConfig::setWireGuardApi(QNetworkAccessManager*,
                                                               WireGuardApiCallbacks* callbacks)
{
    m_api = QSharedPointer<WireGuardApi>(new WireGuardApiDirectCallback(m_config, callbacks));
}

bool MacOSXWireGuardInterfaceWithCustomConfig::areCredentialsNeeded()
{
    return false;
}

// There is no server to tell; removing the interface is a separate call, removeWireGuardInterface.
void MacOSXWireGuardInterfaceWithCustomConfig::tearDownWireGuardConnection() {}

void MacOSXWireGuardInterfaceWithCustomConfig::setUpWireGuardConnection(const QString&, const QString&)
{
    const QList<WireGuardInterfaceInfo*> interfaces = getWireGuardInterface();
    // Without an interface no callback is raised; the log entry is the only sign.
    if (interfaces.isEmpty()) {
        qDebug() << " No Interface Available";
        return;
    }
    // The answer comes at once and may read the interface again: the key is
    // copied before.
    const QString publicKey = interfaces.first()->publicKey();
    m_api->setupConnection(publicKey, QString(), QString());
}

void MacOSXWireGuardInterfaceWithCustomConfig::refreshWireGuardConnection(const QString&, const QString&) {}

void MacOSXWireGuardInterfaceWithCustomConfig::setWireGuardRemote(QString, int) {}
