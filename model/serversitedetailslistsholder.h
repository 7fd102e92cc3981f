#pragma once

#include "model/serversitedetailslists.h"

// The front end's current server list, replaced whole by each disconnected
// state and new configuration from the back end. Readers get copies.
class ServerSiteDetailsListsHolder
{
public:
    ServerSiteDetailsListsHolder(const ServerSiteDetailsListsHolder&) = delete;
    ServerSiteDetailsListsHolder& operator=(const ServerSiteDetailsListsHolder&) = delete;

    static ServerSiteDetailsListsHolder* getServerSiteDetailsListsHolder() { return &INSTANCE; }

    ServerSiteDetailsLists getServerSiteDetailsList() const { return m_lists; }
    void updateServerSiteDetailsLists(const ServerSiteDetailsLists& lists) { m_lists = lists; }

    static ServerSiteDetailsListsHolder INSTANCE;

private:
    ServerSiteDetailsListsHolder() = default;

    ServerSiteDetailsLists m_lists;
};
