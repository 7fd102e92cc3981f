#pragma once

#include "frontend/controllers/guiserverfilter.h"
#include "model/serversitedetails.h"
#include "model/serversitedetailslists.h"

#include <QString>

class QmlGuiServerListModel;

// The logic behind the server-list screen: keeps every server site,
// fills the sort and filter boxes, and builds the shown rows — refreshed
// from the settings, sorted by the chosen order, narrowed by the chosen
// filter — then reselects the current site.
class VpnFrontendServerListController
{
public:
    // The model creates and owns the controller.
    explicit VpnFrontendServerListController(QmlGuiServerListModel* model);

    void setServerSites(ServerSiteDetailsLists lists);
    // Keeps refreshed copies of the sites: pinned IP, its switch, favourite.
    void updateServers(ServerSiteDetailsLists lists);
    void refreshServerSitesView();
    void setCurrentServerSite();
    void setCurrentServerSite(const ServerSiteDetails& site);
    // Appends; the model's constructor fills the box once.
    void addServerFilters();
    void refreshSortsOptions();
    GuiServerFilter getCurrentServerFilter() const;

    ServerSiteDetailsLists getServerSites() const { return m_serverSites; }
    QString getCurrentServerSiteId() const { return m_currentServerSiteId; }

private:
    QmlGuiServerListModel* m_model;
    ServerSiteDetailsLists m_serverSites;
    QString m_currentServerSiteId;
};
