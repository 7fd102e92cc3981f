#pragma once

#include "model/connectionpreferences.h"

// OpenVPN: the way to connect, the chosen cipher, auth digest and port with
// the ports the chosen selector entry groups, and the secure tunnel around
// the connection with its ports.
class OpenVpnConnectionPreferences : public ConnectionPreferences
{
public:
    OpenVpnConnectionPreferences();
    OpenVpnConnectionPreferences(ServerSiteDetails serverSite, const ConnectVia& connectVia, QString cipherName,
                                 QString cipherAuthName, int openVpnPort, QList<int> openVpnPorts,
                                 SecureTunnelMode secureTunnelMode, int shadowSocksPort, int wsTunnelPort);

    ServerSiteProperties::Protocol getProtocol() const override;
    void refreshServerSite(Settings& settings) override;
    bool isCipherObfuscated() const override;
    QString getCipherName() const override;
    bool hasCipherAuthName() const override;
    QString getCipherAuthName() const override;
    SecureTunnelMode getSecureTunnelMode() const override;
    int getShadowSocksPort() const override;
    int getWsTunnelPort() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    ServerSiteDetails getServerSite() const override;
    void writeTo(QSettings& settings) const override;
    const ConnectVia& getConnectVia() const override;
    int getOpenVpnPort() const override;
    QList<int> getOpenVpnPorts() const override;
    void changeServer(ServerSiteDetails serverSite) override;

    static QSharedPointer<ConnectionPreferences> createConnectionPreferencesFromSettings(Settings& settings);
    // Never fails: absent keys and an unknown mode text give the defaults.
    static QSharedPointer<ConnectionPreferences> readFrom(QSettings& settings);
    // Throws JsonMessageException for a missing key and
    // UnexpectedSwitchValueException for a secure-tunnel mode text other
    // than the four; other values of the wrong type read as 0 or the empty
    // text.
    static QSharedPointer<ConnectionPreferences> fromJsonMessage(const QJsonObject& json);

private:
    ServerSiteDetails m_serverSite;
    // One of the static instances, never owned.
    const ConnectVia* m_connectVia;
    QString m_cipherName;
    QString m_cipherAuthName;
    int m_openVpnPort = 0;
    QList<int> m_openVpnPorts;
    SecureTunnelMode m_secureTunnelMode = SECURETUNNEL_NONE;
    int m_shadowSocksPort = 0;
    int m_wsTunnelPort = 0;
};
