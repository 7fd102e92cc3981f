/*
 * Feeds sites into the server-list controller and reads back the rows, box entries and selection
 * that the model offers. A choice in a box is followed by refreshServerSitesView(), which rebuilds
 * the rows: they are sorted, filtered and matched against the current site. The order is stored by
 * the rebuild, the filter by a click on a row. Settings, user statistics and the published site
 * list are shared by the whole process, so init() empties them before each test.
 */
#include "support/testsupport.h"

#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/controllers/vpnfrontendserverlistcontroller.h"
#include "frontend/qml/qmlguiserverlistmodel.h"
#include "model/guisettings.h"
#include "model/userstatistics.h"

#include <QSettings>
#include <QSignalSpy>

// The server-list screen's logic: its model and controller together, as
// the screens drive them.

using ServerSiteRecords::site;

namespace {

QList<ServerSiteDetails> fourSites()
{
    return {
        site(QStringLiteral("FRA"), QStringLiteral("Paris")),
        site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.stealth = true}),
        site(QStringLiteral("AUT"), QStringLiteral("Vienna")),
        site(QStringLiteral("USA"), QStringLiteral("Miami"), {.dedicatedIp = QStringLiteral("198.51.100.9")}),
    };
}

// Returns the ids in display order, so a comparison checks sorting and filtering together. The
// unchecked cast relies on the server list holding QmlGuiServer rows.
QStringList shownIds(const QmlGuiServerListModel& model)
{
    QStringList ids;
    for (QObject* row : model.getServerList())
        ids << static_cast<QmlGuiServer*>(row)->getId();
    return ids;
}

QStringList names(const QList<QObject*>& entries)
{
    QStringList result;
    for (QObject* entry : entries)
        result << entry->property("displayName").toString();
    return result;
}

// What the screens do when the user picks a box entry.
void chooseSort(QmlGuiServerListModel& model, const QString& name)
{
    // The entry is looked up in the current list each time, because refreshing the sort box
    // replaces its entries. A name that matches nothing leaves the choice as it was.
    for (QObject* entry : model.getSortList()) {
        if (entry->property("displayName").toString() == name)
            model.setSelectedSorting(static_cast<QmlGuiSorting*>(entry));
    }
    model.refreshServerSitesView();
}

void chooseFilter(QmlGuiServerListModel& model, const QString& name)
{
    for (QObject* entry : model.getFilterList()) {
        if (entry->property("displayName").toString() == name)
            model.setSelectedFilter(static_cast<QmlGuiServerFilter*>(entry));
    }
    model.refreshServerSitesView();
}

// Reads the key directly and not through GuiSettings, so the tests also pin the key and the stored
// text. A missing key gives an empty string.
QString storedOrder()
{
    QSettings settings;
    return settings.value(QStringLiteral("preferences/serversitesorder")).toString();
}

// Holds the kind of filter and not its display name: choosing "Europe" stores "region". An empty
// result means that no filter has been stored.
QString storedFilter()
{
    QSettings settings;
    return settings.value(QStringLiteral("preferences/serversiteFilter/filterType")).toString();
}

} // namespace

class TestVpnFrontendServerListController : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::clearSettings();
        UserStatistics::initEmptyUserStatistics();
        // The model's constructor takes its rows from the published list, so sites left by an
        // earlier test would appear in the next one.
        ServerSiteRecords::publish({});
    }

    // The boxes are filled once from the constructor, with the stored choices.
    void boxesFromTheSettings()
    {
        // Settings and sites have to be in place before the model is built, since the constructor
        // reads both.
        GuiSettings settings;
        settings.setServerSitesOrder(&UsageFrecuencyOrder::INSTANCE);
        settings.setServerSiteFilter(GuiServerFilter(GuiServerFilter::REGION, Region::fromName("europe")));
        ServerSiteRecords::publish(fourSites());
        QmlGuiServerListModel model;

        QCOMPARE(names(model.getSortList()),
                 QStringList({"Custom First", "Alphabetical", "Reverse Alph.", "Usage", "Proximity"}));
        QCOMPARE(model.getFilterList().size(), 11);
        QCOMPARE(names(model.getFilterList()).mid(0, 6),
                 QStringList({"All", "Dedicated IPs", "Stealth Servers", "ObsTCP", "Favorite", "Asia"}));
        QCOMPARE(model.getCurrentTextSortBox(), QStringLiteral("Usage"));
        QCOMPARE(model.getCurrentTextFilterBox(), QStringLiteral("Europe"));
        // The rows of the holder, before the screen has chosen anything.
        QCOMPARE(model.getCountServerSites(), 4);
        // With no current site the first row is selected. Paris leads because the rows still have
        // the published order; sorted by Custom First, the dedicated site would come first.
        QCOMPARE(model.getSelectedServer()->getId(), QStringLiteral("FRA-Paris"));
        // The box text shows the stored "Usage", but the order in effect comes from the selected
        // entry. None is selected yet, so the reader falls back to Custom First, and the filter
        // falls back to "All" in the same way.
        QCOMPARE(model.getValueServerSiteOrder(), &CustomFirstOrder::INSTANCE);
        QCOMPARE(model.getFilterFromCombobox().getDisplayName(), QStringLiteral("All"));

        // Without a stored location the proximity entry cannot be chosen.
        QCOMPARE(model.getSortList().at(4)->property("valid").toBool(), false);
        QCOMPARE(model.getSortList().at(3)->property("valid").toBool(), true);

        // Refreshing the sort box keeps five entries; the filter box is not refilled.
        model.refreshSortsOptions();
        // Refreshed twice because appending would show in the count: five entries would have
        // become fifteen.
        model.refreshSortsOptions();
        QCOMPARE(model.getSortList().size(), 5);
        QCOMPARE(model.getFilterList().size(), 11);
    }

    // Every rebuild sorts by the chosen order, narrows by the chosen filter,
    // stores the order and keeps the current site selected.
    void rebuilds()
    {
        QmlGuiServerListModel model;
        VpnFrontendServerListController& controller = *model.getController();
        controller.setServerSites(ServerSiteDetailsLists());
        QCOMPARE(model.getCountServerSites(), 0);
        // Even a rebuild without sites stores the order in effect.
        QCOMPARE(storedOrder(), QStringLiteral("Custom First"));

        controller.setServerSites(ServerSiteDetailsLists(fourSites()));
        // The dedicated site leads, although the United States would come last by name.
        QCOMPARE(shownIds(model), QStringList({"USA-198.51.100.9", "AUT-Vienna", "FRA-Paris", "DEU-Berlin"}));
        controller.setCurrentServerSite(site(QStringLiteral("FRA"), QStringLiteral("Paris")));
        QCOMPARE(controller.getCurrentServerSiteId(), QStringLiteral("FRA-Paris"));
        QCOMPARE(model.getSelectedServer()->getId(), QStringLiteral("FRA-Paris"));

        // Another order is stored at once; the filter only on a click.
        chooseSort(model, QStringLiteral("Reverse Alph."));
        QCOMPARE(storedOrder(), QStringLiteral("Reverse Alph."));
        // Sorted by country name and not by code: United States, Germany, France, Austria. By
        // code, FRA would stand before DEU in reverse order.
        QCOMPARE(shownIds(model), QStringList({"USA-198.51.100.9", "DEU-Berlin", "FRA-Paris", "AUT-Vienna"}));
        // The rebuild made a new list, and the selection was found again by the current site.
        QCOMPARE(model.getSelectedServer()->getId(), QStringLiteral("FRA-Paris"));
        chooseFilter(model, QStringLiteral("Stealth Servers"));
        QCOMPARE(shownIds(model), QStringList({"DEU-Berlin"}));
        QCOMPARE(storedFilter(), QString());

        // The current site filtered out: nothing new is selected.
        QSignalSpy selected(&model, &QmlGuiServerListModel::selectedServerChanged);
        // Paris was already missing from the stealth rows when the spy started, and it is missing
        // from these as well.
        chooseFilter(model, QStringLiteral("Dedicated IPs"));
        QCOMPARE(selected.size(), 0);
        QCOMPARE(model.getSelectedServer(), nullptr);
        QCOMPARE(shownIds(model), QStringList({"USA-198.51.100.9"}));
    }

    // A favourite changed in the settings shows at the next rebuild.
    void favourites()
    {
        QmlGuiServerListModel model;
        model.getController()->setServerSites(ServerSiteDetailsLists(fourSites()));
        chooseFilter(model, QStringLiteral("Favorite"));
        // init() cleared the settings, so no site is a favourite yet.
        QCOMPARE(model.getCountServerSites(), 0);

        GuiSettings().setHasFavorite(QStringLiteral("AUT-Vienna"));
        // Changing the settings does not touch the rows; this call reads the favourites again.
        model.refreshServerSitesView();
        QCOMPARE(shownIds(model), QStringList({"AUT-Vienna"}));

        // The row's heart writes the settings; the row stays until the next rebuild.
        auto* row = static_cast<QmlGuiServer*>(model.getServerList().at(0));
        QSignalSpy changed(row, &QmlGuiServer::favoriteChanged);
        // Set through the property, as the screen does it. The settings object is not passed in,
        // so the row writes to the shared settings on its own.
        row->setProperty("favorite", false);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(row->isFavorite(), false);
        QCOMPARE(GuiSettings().getServerSitesOrder(), &CustomFirstOrder::INSTANCE);
        QCOMPARE(model.getCountServerSites(), 1);
        // The row pointer is not used after this point, since the rebuild replaces the list it was
        // taken from.
        model.refreshServerSitesView();
        QCOMPARE(model.getCountServerSites(), 0);
    }

    // A click stores the filter and reports a copy of the row's site.
    void serverClicked()
    {
        QmlGuiServerListModel model;
        model.getController()->setServerSites(ServerSiteDetailsLists(fourSites()));
        chooseFilter(model, QStringLiteral("Europe"));
        QSignalSpy picked(&model, &QmlGuiServerListModel::serverSiteSelected);
        // Europe leaves Vienna, Paris and Berlin in that order, so index 1 is Paris.
        auto* row = static_cast<QmlGuiServer*>(model.getServerList().at(1));
        model.serverClicked(row);
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).value<ServerSiteDetails>().getId(), row->getId());
        QCOMPARE(picked.at(0).at(1).value<GuiServerFilter>().getDisplayName(), QStringLiteral("Europe"));
        // The stored kind alone would not name the region. Reading the filter back as "Europe"
        // shows that the region was stored with it.
        QCOMPARE(storedFilter(), QStringLiteral("region"));
        QCOMPARE(GuiSettings().getServerSiteFilter().getDisplayName(), QStringLiteral("Europe"));

        // A null row is ignored: the count stays at one and no further signal is sent.
        model.serverClicked(nullptr);
        QCOMPARE(picked.size(), 1);
    }

    // The rows say what the screen shows of a site.
    void rowProperties()
    {
        const QList<ServerSiteDetails> sites = {
            site(QStringLiteral("USA"), QStringLiteral("Miami"), {.dedicatedIp = QStringLiteral("198.51.100.9")}),
            site(QStringLiteral("DEU"), QStringLiteral("Berlin"), {.pinnedIp = QHostAddress("203.0.113.7")}),
        };
        // The pin is also written to the settings before the rows are built, under the id that the
        // row will carry.
        GuiSettings().setPinnedIP(QStringLiteral("DEU-Berlin"), QHostAddress(QStringLiteral("203.0.113.7")));
        QmlGuiServerListModel model;
        model.getController()->setServerSites(ServerSiteDetailsLists(sites));
        QCOMPARE(shownIds(model), QStringList({"USA-198.51.100.9", "DEU-Berlin"}));
        QObject* dedicated = model.getServerList().at(0);
        QCOMPARE(dedicated->property("dedicated").toBool(), true);
        QCOMPARE(dedicated->property("hostAddress").toString(), QStringLiteral("198.51.100.9"));
        QCOMPARE(dedicated->property("countryName").toString(), QStringLiteral("United States"));
        QCOMPARE(dedicated->property("flag").toString(), QStringLiteral(":/images/flag_us.png"));
        QCOMPARE(dedicated->property("flagSvg").toString(), QStringLiteral(":/images/flag_us.svg"));
        QCOMPARE(dedicated->property("wireGuardSupported").toBool(), true);
        QObject* pinned = model.getServerList().at(1);
        QCOMPARE(pinned->property("pinned").toBool(), true);
        // A pinned address does not make a site dedicated, and its id stays "DEU-Berlin".
        QCOMPARE(pinned->property("dedicated").toBool(), false);
        QCOMPARE(pinned->property("cityName").toString(), QStringLiteral("Berlin"));
    }

    // The readers fall back when the selected entry is gone.
    void selectionsGone()
    {
        QmlGuiServerListModel model;
        model.setSelectedSorting(static_cast<QmlGuiSorting*>(model.getSortList().at(1)));
        QCOMPARE(model.getValueServerSiteOrder(), &AlphabeticalOrder::INSTANCE);
        // Refilling the box discards the old entries, including the selected one. The selection
        // must then read as null and not as a pointer to a deleted entry.
        model.refreshSortsOptions();
        QCOMPARE(model.getSelectedSorting(), nullptr);
        QCOMPARE(model.getValueServerSiteOrder(), &CustomFirstOrder::INSTANCE);
        model.setSelectedFilter(nullptr);
        QCOMPARE(model.getFilterFromCombobox().getDisplayName(), QStringLiteral("All"));
        // With neither a sort entry nor a filter selected, the rebuild uses Custom First and
        // "All", so all four sites remain.
        model.getController()->setServerSites(ServerSiteDetailsLists(fourSites()));
        QCOMPARE(model.getCountServerSites(), 4);
    }
};

HALVOREN_TEST_MAIN(TestVpnFrontendServerListController)
#include "tst_vpnfrontendserverlistcontroller.moc"
