#pragma once

#include "frontend/controllers/guiserverfilter.h"
#include "frontend/qml/qmlguiserver.h"
#include "frontend/qml/qmlguiserverfilter.h"
#include "frontend/qml/qmlguisorting.h"
#include "model/serversitedetails.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class GuiServerSitesOrder;
class VpnFrontendServerListController;

// What the server-list screens (both themes) bind to: the rows, the sort
// and filter boxes and the three selections. Its controller fills it; the
// screens select box entries and rows and call the invokables.
class QmlGuiServerListModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QObject*> serverList READ getServerList NOTIFY serverListChanged)
    Q_PROPERTY(QList<QObject*> filterList READ getFilterList NOTIFY filterListChanged)
    Q_PROPERTY(QList<QObject*> sortList READ getSortList NOTIFY sortListChanged)
    Q_PROPERTY(QmlGuiServer* selectedServer READ getSelectedServer WRITE setSelectedServer NOTIFY
                   selectedServerChanged)
    Q_PROPERTY(QmlGuiSorting* selectedSorting READ getSelectedSorting WRITE setSelectedSorting NOTIFY
                   selectedSortingChanged)
    Q_PROPERTY(QmlGuiServerFilter* selectedFilter READ getSelectedFilter WRITE setSelectedFilter NOTIFY
                   selectedFilterChanged)
    Q_PROPERTY(QString currentTextSortBox READ getCurrentTextSortBox NOTIFY currentTextSortBoxChanged)
    Q_PROPERTY(QString currentTextFilterBox READ getCurrentTextFilterBox NOTIFY currentTextFilterBoxChanged)

public:
    explicit QmlGuiServerListModel(QObject* parent = nullptr);
    ~QmlGuiServerListModel() override;

    QList<QObject*> getServerList() const { return m_serverList; }
    QList<QObject*> getFilterList() const { return m_filterList; }
    QList<QObject*> getSortList() const { return m_sortList; }
    // Null once the object is gone.
    QmlGuiServer* getSelectedServer() const { return m_selectedServer; }
    QmlGuiSorting* getSelectedSorting() const { return m_selectedSorting; }
    QmlGuiServerFilter* getSelectedFilter() const { return m_selectedFilter; }
    // Store and notify, also when unchanged.
    void setSelectedServer(QmlGuiServer* server);
    void setSelectedSorting(QmlGuiSorting* sorting);
    void setSelectedFilter(QmlGuiServerFilter* filter);
    QString getCurrentTextSortBox() const { return m_currentTextSortBox; }
    QString getCurrentTextFilterBox() const { return m_currentTextFilterBox; }

    void addServerSiteList(const QList<ServerSiteDetails>& sites);
    void clearServerSites();
    void addITemFilterBox(const QString& text, const GuiServerFilter& filter);
    void clearSortBox();
    void addItemSortBox(const GuiServerSitesOrder* order);
    void setCurrentTextSortBox(const QString& text);
    void setCurrentTextFilterBox(const QString& text);

    // The order of the sort box's entry; the first order of the list when
    // no entry is selected.
    const GuiServerSitesOrder* getValueServerSiteOrder() const;
    // The filter of the filter box's entry; all servers when none is selected.
    GuiServerFilter getFilterFromCombobox() const;

    // Selects the first row with the id and writes the row's id back; no
    // match changes nothing.
    void selectCurrentServerSiteById(QString& id);
    void selectCurrentServerSite(const ServerSiteDetails& site, QString& id);

    QSharedPointer<VpnFrontendServerListController> getController() const { return m_controller; }
    int getCountServerSites() const { return int(m_serverList.size()); }
    void addServerFilters();
    void refreshSortsOptions();

    // Stores the filter of the filter box and reports the row's site.
    Q_INVOKABLE void serverClicked(QmlGuiServer* selectedServer);
    Q_INVOKABLE void refreshServerSitesView();

signals:
    void serverSiteSelected(ServerSiteDetails serverSite, GuiServerFilter serverFilter);
    void serverListChanged();
    void filterListChanged();
    void sortListChanged();
    void selectedServerChanged();
    void selectedSortingChanged();
    void selectedFilterChanged();
    void currentTextSortBoxChanged();
    void currentTextFilterBoxChanged();
    void dismissed();

private slots:
    void on_dismiss_clicked();

private:
    QList<QObject*> m_serverList;
    QList<QObject*> m_filterList;
    QList<QObject*> m_sortList;
    QSharedPointer<VpnFrontendServerListController> m_controller;
    QPointer<QmlGuiServer> m_selectedServer;
    QPointer<QmlGuiSorting> m_selectedSorting;
    QPointer<QmlGuiServerFilter> m_selectedFilter;
    // The selections made before the screen picks list entries.
    QmlGuiServer* m_initialServer = nullptr;
    QmlGuiSorting* m_initialSorting = nullptr;
    QmlGuiServerFilter* m_initialFilter = nullptr;
    QString m_currentTextSortBox;
    QString m_currentTextFilterBox;
};

Q_DECLARE_METATYPE(GuiServerFilter)
