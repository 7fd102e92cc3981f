#pragma once

#include "engines/wireguard/macosxwireguardinterfacebase.h"

#include <QByteArray>
#include <QSharedPointer>

class QNetworkAccessManager;
class WireGuardApiCallbacks;

// The WireGuard interface of a connection to one of the service's servers:
// a fresh or a given private key, and the server's setup API, which is
// sent the interface's public key with the account's credentials.
class MacOSXWireGuardInterface : public MacOSXWireGuardInterfaceBase
{
public:
    // Each throws WireGuardException when the interface cannot be made.
    static QSharedPointer<VpnInterface> createInterface(MacOSXAbstractionImpl& os);
    // Setup requests ask for a dynamic client address.
    static QSharedPointer<VpnInterface> createInterfaceForceDynamicIp(MacOSXAbstractionImpl& os);
    static QSharedPointer<VpnInterface> createInterfaceWithCustomKey(MacOSXAbstractionImpl& os, QByteArray key);

    MacOSXWireGuardInterface(MacOSXAbstractionImpl& os, bool forceDynamicIp);
    MacOSXWireGuardInterface(MacOSXAbstractionImpl& os, const QByteArray& privateKey);

    void setWireGuardApi(QNetworkAccessManager* accessManager, WireGuardApiCallbacks* callbacks) override;
    void tearDownWireGuardConnection() override;
    void setUpWireGuardConnection(const QString& username, const QString& password) override;
    void refreshWireGuardConnection(const QString& username, const QString& password) override;
    void setWireGuardRemote(QString host, int port) override;

    // The interface's public key as wg shows it; empty when it cannot be read.
    QByteArray getWireGuardPublicKey();

protected:
    QByteArray privateKeyForInterface() override;

private:
    QByteArray generatePrivateKey();

    bool m_forceDynamicIp;
    QByteArray m_privateKey;
};
