#pragma once

#include "engines/wireguard/macosxwireguardinterfacebase.h"
#include "engines/wireguard/wireguardconfig.h"

class QNetworkAccessManager;
class WireGuardApiCallbacks;

// The WireGuard interface of a user's own configuration file: its key,
// peer and addresses come from the file, and no server is ever asked or
// sent credentials.
class MacOSXWireGuardInterfaceWithCustomConfig : public MacOSXWireGuardInterfaceBase
{
public:
    // Throws WireGuardException when the interface cannot be made.
    MacOSXWireGuardInterfaceWithCustomConfig(MacOSXAbstractionImpl& os, const WireGuardConfig& config);

    void setWireGuardApi(QNetworkAccessManager* accessManager, WireGuardApiCallbacks* callbacks) override;
    bool areCredentialsNeeded() override;
    void tearDownWireGuardConnection() override;
    void setUpWireGuardConnection(const QString& username, const QString& password) override;
    void refreshWireGuardConnection(const QString& username, const QString& password) override;
    void setWireGuardRemote(QString host, int port) override;

protected:
    QByteArray privateKeyForInterface() override;

private:
    WireGuardConfig m_config;
};
