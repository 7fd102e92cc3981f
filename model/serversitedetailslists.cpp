/*
 * Holds server-site records in a list that is searched, sorted, filtered and carried to and from
 * JSON. The public filters return new lists and leave the stored one as it is; sorting reorders it
 * in place. Reading JSON builds a fresh list by appending the records that parse, so their order
 * follows the array.
 */
#include "serversitedetailslists.h"

#include "model/countrycode.h"
#include "model/serversiteproperties.h"

#include <QDebug>
#include <QJsonValue>

#include <algorithm>

ServerSiteDetailsLists::ServerSiteDetailsLists(const QList<ServerSiteDetails>& servers)
    : m_servers(servers)
{
}

ServerSiteDetails ServerSiteDetailsLists::getServerSiteById(const QString& id) const
{
    // A linear scan: when two records share an id, the first in the current order wins, so sorting
    // can change the answer.
    for (const ServerSiteDetails& server : m_servers) {
        if (server.getId() == id) {
            return server;
        }
    }
    return ServerSiteDetails();
}

void ServerSiteDetailsLists::sortList(
    const std::function<int(const ServerSiteDetails&, const ServerSiteDetails&)>& before)
{
    // The callback must return 0 for equal records and for the reverse of an ordered pair, as
    // std::sort needs a strict weak ordering. A three-way result does not work: -1 and 1 would
    // both mean "before".
    std::sort(m_servers.begin(), m_servers.end(),
              [&before](const ServerSiteDetails& a, const ServerSiteDetails& b) { return before(a, b) != 0; });
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filter(const std::function<bool(ServerSiteDetails&)>& keep) const
{
    QList<ServerSiteDetails> kept;
    // Each record is copied because the predicate takes a non-const reference, which hasFavorite()
    // needs; the stored record stays untouched.
    for (ServerSiteDetails server : m_servers) {
        if (keep(server)) {
            kept.append(server);
        }
    }
    return kept;
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filterStealthServers() const
{
    // isStealth() would select nothing here, since it is always false for these records.
    return filter([](ServerSiteDetails& server) { return server.supportLocalShadowSocks(); });
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filterObfuscatedTcpServers() const
{
    return filter([](ServerSiteDetails& server) { return server.supportObfuscatedTCP(); });
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filterDedicated() const
{
    return filter([](ServerSiteDetails& server) { return server.hasDedicatedIp(); });
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filterFavoriteServers() const
{
    return filter([](ServerSiteDetails& server) { return server.hasFavorite(); });
}

QList<ServerSiteDetails> ServerSiteDetailsLists::filterRegion(const Region& region) const
{
    // Without a region to match, records are returned with no country lookup.
    if (!region.isFilterNeeded()) {
        return m_servers;
    }
    return filter([&region](ServerSiteDetails& server) {
        return CountryCode::findByIsoCode(server.getCountryCode())->getRegion() == region;
    });
}

QJsonArray ServerSiteDetailsLists::toJson(const ServerSiteDetailsLists& lists)
{
    QJsonArray array;
    for (const ServerSiteDetails& server : lists.m_servers) {
        array.append(server.toJson());
    }
    return array;
}

ServerSiteDetailsLists ServerSiteDetailsLists::fromJson(const QJsonArray& array)
{
    ServerSiteDetailsLists lists;
    for (const QJsonValue element : array) {
        // A non-object element or a missing key yields an empty object here, so fromJsonChecked()
        // alone decides what is dropped.
        const QJsonObject record = element.toObject().value(ServerSiteProperties::JSON_SERVER_DETAIL).toObject();
        // A malformed element would stand in the list as an empty site
        // that nothing can connect to: leave it out.
        if (const std::optional<ServerSiteDetails> server = ServerSiteDetails::fromJsonChecked(record)) {
            lists.append(*server);
        }
    }
    return lists;
}

ServerSiteDetailsLists ServerSiteDetailsLists::fromJson_legacy(const QJsonObject& object)
{
    if (object.isEmpty() || !object.contains(ServerSiteProperties::JSON_ALL_SERVERS_DETAIL)) {
        qDebug() << "Parameters empty";
        return ServerSiteDetailsLists();
    }
    // A value that is not an array converts to an empty one and gives an empty list without the
    // message above.
    return fromJson(object.value(ServerSiteProperties::JSON_ALL_SERVERS_DETAIL).toArray());
}
