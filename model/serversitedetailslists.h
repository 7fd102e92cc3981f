#pragma once

#include "model/region.h"
#include "model/serversitedetails.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

// The front end's list of server-site records, as the back end sends it.
class ServerSiteDetailsLists
{
public:
    ServerSiteDetailsLists() = default;
    explicit ServerSiteDetailsLists(const QList<ServerSiteDetails>& servers);
    virtual ~ServerSiteDetailsLists() = default;
    ServerSiteDetailsLists(const ServerSiteDetailsLists&) = default;
    ServerSiteDetailsLists& operator=(const ServerSiteDetailsLists&) = default;

    QList<ServerSiteDetails> getAllServers() const { return m_servers; }
    int size() const { return int(m_servers.size()); }
    bool isEmpty() const { return m_servers.isEmpty(); }
    // The index must lie in the list.
    const ServerSiteDetails& operator[](int index) const { return m_servers.at(index); }
    ServerSiteDetails& operator[](int index) { return m_servers[index]; }
    void append(const ServerSiteDetails& server) { m_servers.append(server); }
    bool contains(const ServerSiteDetails& server) const { return m_servers.contains(server); }
    // Exact, case-sensitive id; the default record when none has it.
    ServerSiteDetails getServerSiteById(const QString& id) const;
    // In place, unstable; a non-zero result means the first goes before the second.
    void sortList(const std::function<int(const ServerSiteDetails&, const ServerSiteDetails&)>& before);

    QList<ServerSiteDetails> filterStealthServers() const;
    QList<ServerSiteDetails> filterObfuscatedTcpServers() const;
    QList<ServerSiteDetails> filterDedicated() const;
    QList<ServerSiteDetails> filterFavoriteServers() const;
    // Every record for ALL, else those whose country lies in the region.
    QList<ServerSiteDetails> filterRegion(const Region& region) const;

    static QJsonArray toJson(const ServerSiteDetailsLists& lists);
    // Malformed elements are left out.
    static ServerSiteDetailsLists fromJson(const QJsonArray& array);
    // The array a message carries under "all-servers-details".
    static ServerSiteDetailsLists fromJson_legacy(const QJsonObject& object);

private:
    QList<ServerSiteDetails> filter(const std::function<bool(ServerSiteDetails&)>& keep) const;

    QList<ServerSiteDetails> m_servers;
};
