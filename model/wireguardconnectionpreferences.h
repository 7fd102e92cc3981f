/*
 * Declares the WireGuard form of the connection choice, which other code can use through
 * ConnectionPreferences. An object comes from a site and a port, from settings or from a JSON
 * message. Its methods can change the site afterwards, but not the port.
 */
#pragma once

#include "model/connectionpreferences.h"

// WireGuard: the server site and the port to reach it on.
class WireGuardConnectionPreferences : public ConnectionPreferences
{
public:
    // Starts with port 0, the same value readFrom() gives when none is stored.
    WireGuardConnectionPreferences() = default;
    WireGuardConnectionPreferences(ServerSiteDetails serverSite, int wireGuardPort);

    void refreshServerSite(Settings& settings) override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    ServerSiteDetails getServerSite() const override;
    void writeTo(QSettings& settings) const override;
    int getWireGuardPort() const override;
    void changeServer(ServerSiteDetails serverSite) override;

    static QSharedPointer<ConnectionPreferences> createConnectionPreferencesFromSettings(Settings& settings);
    static QSharedPointer<ConnectionPreferences> readFrom(QSettings& settings);
    static QSharedPointer<ConnectionPreferences> fromJsonMessage(const QJsonObject& json);

private:
    ServerSiteDetails m_serverSite;
    int m_wireGuardPort = 0;
};
