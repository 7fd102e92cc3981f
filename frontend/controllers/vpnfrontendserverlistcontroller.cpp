/*
 * Rebuilds the server rows from a full list kept here. A rebuild rereads the settings, sorts the
 * kept list, filters it into the model and reselects the current site. The order and filter come
 * from the model's boxes, so those must be filled before the first rebuild.
 */
#include "vpnfrontendserverlistcontroller.h"

#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/qml/qmlguiserverlistmodel.h"
#include "model/guisettings.h"

VpnFrontendServerListController::VpnFrontendServerListController(QmlGuiServerListModel* model)
    : m_model(model)
{
}

void VpnFrontendServerListController::setServerSites(ServerSiteDetailsLists lists)
{
    updateServers(lists);
    refreshServerSitesView();
}

void VpnFrontendServerListController::updateServers(ServerSiteDetailsLists lists)
{
    GuiSettings settings;
    // The loop below works by reference on this local list, so the refreshed values end up in the
    // list that is stored.
    QList<ServerSiteDetails> sites = lists.getAllServers();
    for (ServerSiteDetails& site : sites)
        site.refresh(settings);
    m_serverSites = ServerSiteDetailsLists(sites);
}

void VpnFrontendServerListController::refreshServerSitesView()
{
    GuiSettings settings;
    // Favourites and pinned addresses may have changed since the last rebuild.
    updateServers(ServerSiteDetailsLists(m_serverSites));
    m_model->clearServerSites();
    const GuiServerSitesOrder* order = m_model->getValueServerSiteOrder();
    // Saving the order on each rebuild lets refreshSortsOptions preselect it when the box is next
    // filled.
    settings.setServerSitesOrder(order);
    const GuiServerSitesOrder::Comparator before = order->getComparator();
    // The comparator's bool becomes 1 when a belongs before b and 0 otherwise, so equal sites give
    // 0 both ways round.
    m_serverSites.sortList(
        [before](const ServerSiteDetails& a, const ServerSiteDetails& b) { return before(a, b) ? 1 : 0; });
    const GuiServerFilter filter = m_model->getFilterFromCombobox();
    m_model->addServerSiteList(filter.filterServers(m_serverSites));
    // Clearing removed the old rows, so the selection can only be restored once the new ones are
    // in.
    m_model->selectCurrentServerSiteById(m_currentServerSiteId);
}

void VpnFrontendServerListController::setCurrentServerSite()
{
    m_model->selectCurrentServerSiteById(m_currentServerSiteId);
}

void VpnFrontendServerListController::setCurrentServerSite(const ServerSiteDetails& site)
{
    m_model->selectCurrentServerSite(site, m_currentServerSiteId);
}

void VpnFrontendServerListController::addServerFilters()
{
    for (const GuiServerFilter& filter : GuiServerFilter::getAllFilters())
        m_model->addITemFilterBox(filter.getDisplayName(), filter);
    GuiSettings settings;
    // The entry is chosen by its display name, so the box has to be filled first.
    m_model->setCurrentTextFilterBox(settings.getServerSiteFilter().getDisplayName());
}

// Empties the box before filling it, so unlike addServerFilters it can be called again without
// doubling entries.
void VpnFrontendServerListController::refreshSortsOptions()
{
    m_model->clearSortBox();
    for (const GuiServerSitesOrder* order : GuiServerSitesOrder::ALLORDERSLIST())
        m_model->addItemSortBox(order);
    GuiSettings settings;
    m_model->setCurrentTextSortBox(settings.getServerSitesOrder()->getDisplayName());
}

GuiServerFilter VpnFrontendServerListController::getCurrentServerFilter() const
{
    return m_model->getFilterFromCombobox();
}
