/*
 * Declares the IPsec form of the connection preferences, whose own state is a single site. The
 * site is passed in and handed out by value, and the static functions build new shared objects
 * from settings or JSON.
 */
#pragma once

#include "model/connectionpreferences.h"

// IPsec: the server site only.
class IpSecConnectionPreferences : public ConnectionPreferences
{
public:
    // Leaves the site default-constructed until changeServer supplies one.
    IpSecConnectionPreferences() = default;
    explicit IpSecConnectionPreferences(ServerSiteDetails serverSite);

    void refreshServerSite(Settings& settings) override;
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
};
