/*
 * Owns the rows and box entries of the server list and tracks the selected one of each kind. The
 * constructor makes the rows and a starting object for each selection, then has the controller set
 * up the boxes. Selections are guarded pointers, so they turn null when a rebuild deletes their
 * target, and the order and filter getters then return defaults. A click on a row stores the
 * current filter and leaves as serverSiteSelected.
 */
#include "qmlguiserverlistmodel.h"

#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/controllers/vpnfrontendserverlistcontroller.h"
#include "model/guisettings.h"
#include "model/serversitedetailslistsholder.h"

#include <QQmlEngine>

namespace {

// The screens only read the entries; the model deletes them.
template<typename T> T* keptByModel(T* object)
{
    // The objects have no parent, so the QML engine could otherwise take ownership and
    // garbage-collect one that the model still lists and deletes later.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace

QmlGuiServerListModel::QmlGuiServerListModel(QObject* parent)
    : QObject(parent)
{
    m_controller = QSharedPointer<VpnFrontendServerListController>::create(this);
    const QList<ServerSiteDetails> sites =
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().getAllServers();
    addServerSiteList(sites);
    // A separate object, not the first row, so clearing the rows leaves it alive. With no sites it
    // wraps a default-constructed one, which keeps the selection from starting as null.
    m_initialServer = keptByModel(new QmlGuiServer(sites.isEmpty() ? ServerSiteDetails() : sites.first()));
    m_selectedServer = m_initialServer;
    m_initialSorting = keptByModel(new QmlGuiSorting(GuiServerSitesOrder::ALLORDERSLIST().first()));
    m_selectedSorting = m_initialSorting;
    m_initialFilter = keptByModel(new QmlGuiServerFilter(GuiServerFilter()));
    m_selectedFilter = m_initialFilter;
    m_controller->addServerFilters();
    m_controller->refreshSortsOptions();
}

QmlGuiServerListModel::~QmlGuiServerListModel()
{
    // The selections are not deleted themselves: they point to list entries or to the initial
    // objects, and those are in no list, so nothing is freed twice.
    qDeleteAll(m_serverList);
    qDeleteAll(m_filterList);
    qDeleteAll(m_sortList);
    delete m_initialServer;
    delete m_initialSorting;
    delete m_initialFilter;
}

void QmlGuiServerListModel::setSelectedServer(QmlGuiServer* server)
{
    m_selectedServer = server;
    emit selectedServerChanged();
}

void QmlGuiServerListModel::setSelectedSorting(QmlGuiSorting* sorting)
{
    m_selectedSorting = sorting;
    emit selectedSortingChanged();
}

void QmlGuiServerListModel::setSelectedFilter(QmlGuiServerFilter* filter)
{
    m_selectedFilter = filter;
    emit selectedFilterChanged();
}

void QmlGuiServerListModel::addServerSiteList(const QList<ServerSiteDetails>& sites)
{
    // Appends to the rows already there: adding 3 sites twice gives 6 rows, so a rebuild calls
    // clearServerSites first.
    for (const ServerSiteDetails& site : sites)
        m_serverList.append(keptByModel(new QmlGuiServer(site)));
    emit serverListChanged();
}

void QmlGuiServerListModel::clearServerSites()
{
    // The member list is emptied before the rows die, so it never holds dangling pointers. A
    // selected row turns null here without selectedServerChanged; select again after refilling.
    const QList<QObject*> rows = m_serverList;
    m_serverList.clear();
    qDeleteAll(rows);
    emit serverListChanged();
}

void QmlGuiServerListModel::addITemFilterBox(const QString& text, const GuiServerFilter& filter)
{
    Q_UNUSED(text) // the entry shows the filter's own name
    m_filterList.append(keptByModel(new QmlGuiServerFilter(filter)));
    emit filterListChanged();
}

void QmlGuiServerListModel::clearSortBox()
{
    // If the selected entry is among those deleted, getValueServerSiteOrder returns the first
    // order until another is selected.
    const QList<QObject*> entries = m_sortList;
    m_sortList.clear();
    qDeleteAll(entries);
    emit sortListChanged();
}

void QmlGuiServerListModel::addItemSortBox(const GuiServerSitesOrder* order)
{
    m_sortList.append(keptByModel(new QmlGuiSorting(order)));
    emit sortListChanged();
}

void QmlGuiServerListModel::setCurrentTextSortBox(const QString& text)
{
    m_currentTextSortBox = text;
    emit currentTextSortBoxChanged();
}

void QmlGuiServerListModel::setCurrentTextFilterBox(const QString& text)
{
    m_currentTextFilterBox = text;
    emit currentTextFilterBoxChanged();
}

const GuiServerSitesOrder* QmlGuiServerListModel::getValueServerSiteOrder() const
{
    if (m_selectedSorting)
        return m_selectedSorting->getOrder();
    return GuiServerSitesOrder::ALLORDERSLIST().first();
}

GuiServerFilter QmlGuiServerListModel::getFilterFromCombobox() const
{
    if (m_selectedFilter)
        return m_selectedFilter->getServerFilter();
    return GuiServerFilter();
}

void QmlGuiServerListModel::selectCurrentServerSiteById(QString& id)
{
    for (QObject* object : m_serverList) {
        auto* row = static_cast<QmlGuiServer*>(object);
        if (row->getId() == id) {
            m_selectedServer = row;
            emit selectedServerChanged();
            id = row->getId();
            return;
        }
    }
}

void QmlGuiServerListModel::selectCurrentServerSite(const ServerSiteDetails& site, QString& id)
{
    // Only the site's id is searched for; the incoming value of id is ignored and, without a
    // match, left unchanged.
    const QString wanted = site.getId();
    for (QObject* object : m_serverList) {
        auto* row = static_cast<QmlGuiServer*>(object);
        if (row->getId() == wanted) {
            m_selectedServer = row;
            id = row->getId();
            emit selectedServerChanged();
            return;
        }
    }
}

void QmlGuiServerListModel::addServerFilters()
{
    m_controller->addServerFilters();
}

void QmlGuiServerListModel::refreshSortsOptions()
{
    m_controller->refreshSortsOptions();
}

void QmlGuiServerListModel::serverClicked(QmlGuiServer* selectedServer)
{
    if (!selectedServer)
        return;
    const GuiServerFilter filter = m_controller->getCurrentServerFilter();
    GuiSettings settings;
    // Stored before the signal, so a receiver that reads the settings finds the new filter. The
    // site is sent as a copy and stays valid if the receiver rebuilds the rows.
    settings.setServerSiteFilter(filter);
    emit serverSiteSelected(ServerSiteDetails(selectedServer->getServerSite()), filter);
}

void QmlGuiServerListModel::refreshServerSitesView()
{
    m_controller->refreshServerSitesView();
}

void QmlGuiServerListModel::on_dismiss_clicked()
{
    emit dismissed();
}
