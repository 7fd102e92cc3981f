#pragma once

#include "model/connectionpreferences.h"

// OpenConnect: the server site and the way to connect. The way to connect
// is reported through getOpenConnectConnectVia only.
class OpenConnectConnectionPreferences : public ConnectionPreferences
{
public:
    OpenConnectConnectionPreferences();
    OpenConnectConnectionPreferences(ServerSiteDetails serverSite, const ConnectVia& connectVia);

    ServerSiteProperties::Protocol getProtocol() const override;
    void refreshServerSite(Settings& settings) override;
    const ConnectVia& getOpenConnectConnectVia() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    ServerSiteDetails getServerSite() const override;
    void writeTo(QSettings& settings) const override;
    void changeServer(ServerSiteDetails serverSite) override;

    static QSharedPointer<ConnectionPreferences> createConnectionPreferencesFromSettings(Settings& settings);
    static QSharedPointer<ConnectionPreferences> readFrom(QSettings& settings);
    static QSharedPointer<ConnectionPreferences> fromJsonMessage(const QJsonObject& json);

private:
    ServerSiteDetails m_serverSite;
    // One of the static instances, never owned.
    const ConnectVia* m_connectVia;
};
