#pragma once

#include "model/connectionpreferences.h"

// Stands in where no connection choice exists: it stores nothing, travels
// as the empty object and answers like a WireGuard choice without a site.
class NullConnectionPreferences : public ConnectionPreferences
{
public:
    NullConnectionPreferences() = default;

    void refreshServerSite(Settings& settings) override;
    QJsonObject toJsonMessage() const override;

    ServerSiteDetails getServerSite() const override;
    void writeToSettings(Settings& settings) const override;
    void writeTo(QSettings& settings) const override;
    void changeServer(ServerSiteDetails serverSite) override;

    static QSharedPointer<ConnectionPreferences> createConnectionPreferencesFromSettings(Settings& settings);
    // Only the empty object; anything else throws JsonMessageException.
    static QSharedPointer<ConnectionPreferences> fromJsonMessage(const QJsonObject& json);
};
