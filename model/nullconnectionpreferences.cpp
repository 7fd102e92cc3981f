/*
 * Writes, refreshes and server changes are accepted and dropped, reads give default-built values,
 * and both factories hand out a new object without state.
 */
#include "nullconnectionpreferences.h"

#include "model/jsonmessageexception.h"

void NullConnectionPreferences::refreshServerSite(Settings&)
{
}

QJsonObject NullConnectionPreferences::toJsonMessage() const
{
    return QJsonObject();
}

ServerSiteDetails NullConnectionPreferences::getServerSite() const
{
    return ServerSiteDetails();
}

void NullConnectionPreferences::writeToSettings(Settings&) const
{
}

void NullConnectionPreferences::writeTo(QSettings&) const
{
}

void NullConnectionPreferences::changeServer(ServerSiteDetails)
{
}

QSharedPointer<ConnectionPreferences> NullConnectionPreferences::createConnectionPreferencesFromSettings(Settings&)
{
    return QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences());
}

QSharedPointer<ConnectionPreferences> NullConnectionPreferences::fromJsonMessage(const QJsonObject& json)
{
    // The counterpart of toJsonMessage, which gives {}: a single key of whatever name is refused
    // rather than silently dropped.
    if (!json.isEmpty()) {
        throw JsonMessageException();
    }
    return QSharedPointer<ConnectionPreferences>(new NullConnectionPreferences());
}
