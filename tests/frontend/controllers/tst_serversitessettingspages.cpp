// The two server-list groups of the settings' server-sites page: the
// dedicated-IP entries and the personal remote VPN files, with their entry
// dialogs answered as a user would, and the default server staged until the
// settings are saved.

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/serversitespages.h"
#include "fixtures/widgetfield.h"
#include "frontend/controllers/dedicatedipsettingscontroller.h"
#include "frontend/controllers/defaultserverstage.h"
#include "frontend/controllers/personalremotevpnsettingscontroller.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace ServerSitesPages;
using TestSupport::field;

// Row texts from top to bottom, so a test can check the display order and use the same strings to
// pick rows with Page::select().
QStringList texts(QListWidget& list)
{
    QStringList all;
    for (int row = 0; row < list.count(); ++row) {
        all << list.item(row)->text();
    }
    return all;
}

} // namespace

// Each test builds its own Page on settings that init() has just emptied, so tests share only the
// two temporary directories. The button handlers are called directly with the page as parent, and
// dialogs they open are answered by a ModalDialogAnswerer primed beforehand.
class TestServerSitesSettingsPages : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Holds the WireGuard files the tests write for the personal entry dialog, kept apart from the
    // configuration directory in m_config.
    QTemporaryDir m_files;

    // The page's widgets as the settings form holds them.
    struct Page
    {
        // Must stay the first member: the widgets below are created with it as parent, and since
        // members are destroyed in reverse order, the controllers are gone before it deletes those
        // widgets.
        QWidget parent;
        QListWidget* dedicatedList = new QListWidget(&parent);
        QPushButton* add = new QPushButton(QStringLiteral("Add"), &parent);
        QPushButton* modify = new QPushButton(QStringLiteral("Configure"), &parent);
        QPushButton* remove = new QPushButton(QStringLiteral("Remove"), &parent);
        QCheckBox* refreshKey = new QCheckBox(&parent);
        QListWidget* personalList = new QListWidget(&parent);
        QPushButton* personalRemove = new QPushButton(QStringLiteral("Remove"), &parent);
        QLabel* link = new QLabel(&parent);
        DedicatedIpSettingsController dedicated;
        PersonalRemoteVpnSettingsController personal;
        // One stage for both controllers, so a default chosen on one list replaces a choice made
        // on the other. Tests also read it directly to see what is staged.
        std::shared_ptr<DefaultServerStage> stage = std::make_shared<DefaultServerStage>();

        Page()
        {
            // select() marks rows one after another. In the list's default single-selection mode
            // each new row would deselect the one before.
            dedicatedList->setSelectionMode(QAbstractItemView::MultiSelection);
            personalList->setSelectionMode(QAbstractItemView::MultiSelection);
            // Buttons start enabled in Qt, and no selection signal has arrived yet to correct
            // them, so the state for an empty selection is set by hand.
            modify->setEnabled(false);
            remove->setEnabled(false);
            personalRemove->setEnabled(false);
            dedicated.setup(dedicatedList, add, modify, remove, refreshKey);
            personal.setup(personalList, personalRemove, link);
            dedicated.setDefaultServerStage(stage);
            personal.setDefaultServerStage(stage);
            // Passes selection changes on to the controller, so that select() and clearSelection()
            // in a test lead to the button states it checks.
            QObject::connect(dedicatedList, &QListWidget::itemSelectionChanged,
                             [this] { dedicated.onServerSitesDedicatedIpListItemSelectionChanged(); });
            QObject::connect(personalList, &QListWidget::itemSelectionChanged,
                             [this] { personal.onServerSitesPersonalRemoteVpnListItemSelectionChanged(); });
        }
        // Can be called again on the same page, which then works as a reload: the lists are filled
        // from the store anew and a staged default is dropped.
        void load()
        {
            BackendSettings settings;
            dedicated.loadSettings(settings);
            personal.loadSettings(settings);
        }
        // The settings dialog's Save: the two pages in its order.
        void save()
        {
            // A staged default reaches the store only through this call; the tests compare
            // storedDefault() before and after it.
            BackendSettings settings;
            dedicated.saveSettings(settings);
            personal.saveSettings(settings);
        }
        // Replaces the current selection. Each text must match a row exactly, since first() on an
        // empty result is not allowed; of rows with equal texts only the first found is marked.
        // The selection signal fires at each step, so the button state that counts is the one
        // after the last row.
        void select(QListWidget* list, const QStringList& textsInOrder)
        {
            list->clearSelection();
            for (const QString& text : textsInOrder) {
                list->findItems(text, Qt::MatchExactly).first()->setSelected(true);
            }
        }
    };

    HalvorenServerSite dedicatedSite(const QString& country, const QString& name, const QString& address,
                                     bool serverManaged = false)
    {
        // The qualification is needed: this method hides the fixture function of the same name,
        // and an unqualified call would look no further than the class.
        return ServerSitesPages::dedicatedSite(m_config.path(), country, name, address, serverManaged);
    }

    // Answers a dedicated-IP entry dialog: types the address (when the
    // field takes it), ticks "Set as default" as asked, presses Ok.
    static void fillDedicated(ModalDialogAnswerer& answerer, const QString& address, const QString& name,
                              bool setAsDefault, QStringList* seenAddress = nullptr)
    {
        // Has to be queued before the handler that opens the dialog is called. The lambda runs
        // after this function has returned, so it copies its arguments; seenAddress is copied as a
        // pointer, and the caller's list must live until the dialog is done.
        answerer.act(QStringLiteral("dedicated entry"), [=](QWidget* dialog) {
            auto* edit = field<QLineEdit>(dialog, "serverSitesDedicatedIpAddress");
            if (seenAddress) {
                seenAddress->append(edit->text());
                seenAddress->append(edit->isEnabled() ? "enabled" : "disabled");
            }
            // setText() works on a disabled field too, so without this check the test could change
            // an address that a user cannot.
            if (edit->isEnabled()) {
                edit->setText(address);
            }
            field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(name);
            field<QCheckBox>(dialog, "serverSitesSetAsDefaultCheckbox")->setChecked(setAsDefault);
            field<QPushButton>(dialog, "okButton")->click();
        });
    }

    // The counterpart for the personal VPN dialog. Its country and comment fields carry the same
    // object names as the dedicated ones, while the file path and the default checkbox have names
    // of their own.
    static void fillPersonal(ModalDialogAnswerer& answerer, const QString& path, const QString& country,
                             const QString& name, bool setAsDefault)
    {
        answerer.act(QStringLiteral("personal entry"), [=](QWidget* dialog) {
            auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
            // The country is found by the item's data, such as "DEU", not by its visible text. An
            // unknown code gives index -1 and leaves no country chosen.
            countries->setCurrentIndex(countries->findData(country));
            field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(name);
            field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")->setText(path);
            field<QCheckBox>(dialog, "serverSitesPersonalRemoteVpnSetAsDefaultCheckbox")->setChecked(setAsDefault);
            field<QPushButton>(dialog, "okButton")->click();
        });
    }

    QString writeFile(const QString& name, const QString& endpoint)
    {
        const QString path = m_files.filePath(name);
        if (!TestSupport::writeFile(path, wireGuardText(endpoint))) {
            // QVERIFY cannot be used here, as it expands to a return without a value and this
            // function returns a path. qFatal ends the whole run instead.
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

private slots:
    // Qt Test calls this once before the first test. The configuration is written a single time,
    // and init() points each test's fresh settings at it.
    void initTestCase()
    {
        QVERIFY(writeConfiguration(m_config.path()));
    }

    // Qt Test calls this before each test and again for each data row, so a default or list stored
    // by one run is not there in the next.
    void init()
    {
        TestSupport::clearSettings();
        // Has to follow the clearing, which would otherwise remove the path again.
        QSettings().setValue("config/configDir", m_config.path());
    }

    // ---- dedicated IPs ----

    void dedicatedLoadAndSave()
    {
        Page page;
        page.load();
        // Nothing stored: the refresh option reads on, the list is empty.
        QVERIFY(page.refreshKey->isChecked());
        QCOMPARE(page.dedicatedList->count(), 0);

        const HalvorenServerSite zulu = dedicatedSite("NLD", "Zulu", "203.0.113.9");
        const HalvorenServerSite alpha = dedicatedSite("DEU", "Alpha", "198.51.100.4");
        // Three sites go in, two come out: the empty one in the middle is dropped, and Alpha is
        // shown above Zulu although it was passed last.
        page.dedicated.setServerSitesInList({zulu, HalvorenServerSite(), alpha});
        QCOMPARE(texts(*page.dedicatedList),
                 (QStringList{alpha.getDedicatedIpDisplayInfo(), zulu.getDedicatedIpDisplayInfo()}));
        QVERIFY(!page.dedicatedList->item(0)->icon().isNull());
        page.refreshKey->setChecked(false);
        page.save();

        // Reads the stored keys directly instead of through BackendSettings, so a mistake made
        // alike in writing and reading would still show. Element 0 is Alpha, because the list is
        // written in its displayed order.
        QSettings raw;
        QCOMPARE(raw.beginReadArray(QStringLiteral("server-sites/dedicated-ip")), 2);
        raw.setArrayIndex(0);
        QCOMPARE(raw.value("ip-address").toString(), QStringLiteral("198.51.100.4"));
        raw.endArray();

        // A second page has fresh widgets, so what it shows can only come from the store. The
        // unticked refresh option must win over the default of on seen at the start.
        Page again;
        again.load();
        QVERIFY(!again.refreshKey->isChecked());
        QCOMPARE(again.dedicated.getServerSitesInList().size(), 2);
        QCOMPARE(again.dedicated.getServerSitesInList().at(1).getId(), zulu.getId());
    }

    // An element this version cannot read (a port out of range) is not
    // listed, and Save keeps it as it was stored.
    void dedicatedSaveKeepsWhatItCannotRead()
    {
        BackendSettings().setServerSitesWithDedicatedIp(
            {dedicatedSite("NLD", "Zulu", "203.0.113.9"), dedicatedSite("DEU", "Alpha", "198.51.100.4")});
        // QSettings numbers array elements from 1 in its keys, so "2" is the second site, Alpha.
        // Its port of 70000 lies above the highest valid one, 65535.
        QSettings().setValue("server-sites/dedicated-ip/2/port", 70000);
        Page page;
        page.load();
        QCOMPARE(page.dedicatedList->count(), 1);
        page.select(page.dedicatedList, {texts(*page.dedicatedList).at(0)});
        GuiSettings gui;
        // Removes Zulu, the only row listed. No default is stored in this test, so no confirmation
        // is expected and no answer is queued.
        page.dedicated.onServerSitesDedicatedIpRemoveClicked(gui, &page.parent);
        QCOMPARE(page.dedicatedList->count(), 0);
        page.save();

        QSettings raw;
        // Two elements were stored, Zulu was removed and Alpha was never listed: one must be left.
        // It moves up to index 0 with its port still 70000, neither corrected nor dropped.
        QCOMPARE(raw.beginReadArray(QStringLiteral("server-sites/dedicated-ip")), 1);
        raw.setArrayIndex(0);
        QCOMPARE(raw.value("ip-address").toString(), QStringLiteral("198.51.100.4"));
        QCOMPARE(raw.value("port").toString(), QStringLiteral("70000"));
        raw.endArray();
    }

    void dedicatedSelection()
    {
        Page page;
        page.dedicated.setServerSitesInList({dedicatedSite("DEU", "Mine", "198.51.100.4"),
                                             dedicatedSite("DEU", "Account", "198.51.100.5", true)});
        const QStringList all = texts(*page.dedicatedList);
        // Which row belongs to which site is read from the server-managed flag, so the test does
        // not depend on how the two entries are sorted.
        const QString mine = page.dedicated.getServerSitesInList().at(0).isServerManagedServer() ? all.at(1) : all.at(0);
        const QString account = mine == all.at(0) ? all.at(1) : all.at(0);

        QVERIFY(!page.modify->isEnabled() && !page.remove->isEnabled());
        page.select(page.dedicatedList, {mine});
        QVERIFY(page.modify->isEnabled() && page.remove->isEnabled());
        // The account's entry can be removed but not configured.
        page.select(page.dedicatedList, {account});
        QVERIFY(!page.modify->isEnabled() && page.remove->isEnabled());
        // With both rows marked, Configure stays off while Remove is still offered. Clearing the
        // selection then has to turn both off.
        page.select(page.dedicatedList, {mine, account});
        QVERIFY(!page.modify->isEnabled() && page.remove->isEnabled());
        page.dedicatedList->clearSelection();
        QVERIFY(!page.modify->isEnabled() && !page.remove->isEnabled());

        // hasFocus() is true only for a widget in the active window, so the page must be on screen
        // before the focus check makes sense.
        page.parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.parent));
        page.dedicated.onServerSitesStackedWidgetSelected();
        QVERIFY(page.add->hasFocus());

        // Configure without a selection only says so.
        LogCapture log;
        BackendSettings settings;
        // Called directly, since the button is disabled without a selection and could not be
        // clicked. False with no answer queued means the handler is expected to return before
        // opening a dialog.
        QVERIFY(!page.dedicated.onServerSitesDedicatedIpModifyClicked(&page.parent, {}, settings));
        QCOMPARE(log.matching(QStringLiteral("Error: Modify button clicked but selection list is empty")).size(), 1);
    }

    // Add and Configure through the dialog; the default waits for Save.
    void dedicatedAddAndConfigure()
    {
        Page page;
        // Stored before anything is added, so that the later checks can tell the stored default
        // from the one that is only staged.
        GuiSettings().setDefaultServerSiteConnectionParameters(QStringLiteral("USA-Dallas"));
        page.load();
        ModalDialogAnswerer answerer;
        BackendSettings settings;

        fillDedicated(answerer, QStringLiteral("203.0.113.9"), QStringLiteral("Zulu"), false);
        // The result tells the caller whether the entry became the default: false for Zulu, whose
        // box stays unticked, and true for Alpha below.
        QVERIFY(!page.dedicated.onServerSitesDedicatedIpAddClicked(&page.parent, {}, settings));
        fillDedicated(answerer, QStringLiteral("198.51.100.4"), QStringLiteral("Alpha"), true);
        // The list holds an address already in use. Alpha's address differs from it, so the entry
        // is accepted.
        QVERIFY(page.dedicated.onServerSitesDedicatedIpAddClicked(&page.parent, {QStringLiteral("203.0.113.9")},
                                                                  settings));
        QCOMPARE(answerer.seen().at(1).windowTitle, QStringLiteral("Add new dedicated Ip"));
        QVERIFY(answerer.seen().at(1).hasParent);
        QCOMPARE(page.dedicatedList->count(), 2);
        // Alpha was added second but stands first: an added dedicated entry is sorted in, unlike a
        // personal one, which is appended.
        QVERIFY(texts(*page.dedicatedList).at(0).startsWith(QStringLiteral("Alpha")));
        // Not yet stored: cancelling the settings now would keep Dallas.
        QCOMPARE(storedDefault(), QStringLiteral("USA-Dallas"));

        // Configure Zulu: its address is fixed, it keeps its place in the order.
        const QString zuluText = texts(*page.dedicatedList).at(1);
        page.select(page.dedicatedList, {zuluText});
        QStringList seen;
        // No address is passed because the field is expected to be disabled; the helper then only
        // records it and leaves it as it is.
        fillDedicated(answerer, QString(), QStringLiteral("Beta"), false, &seen);
        QVERIFY(!page.dedicated.onServerSitesDedicatedIpModifyClicked(&page.parent, {}, settings));
        QCOMPARE(seen, (QStringList{"203.0.113.9", "disabled"}));
        QCOMPARE(page.dedicatedList->count(), 2);
        QVERIFY(texts(*page.dedicatedList).at(1).startsWith(QStringLiteral("Beta")));
        QCOMPARE(page.dedicatedList->currentRow(), 1);

        // Configuring Alpha shows it as the default, as chosen, not as stored.
        page.select(page.dedicatedList, {texts(*page.dedicatedList).at(0)});
        // Filled by reference from inside the dialog. The store still says USA-Dallas at this
        // point, so a tick can only come from the staged choice, and leaving through Cancel keeps
        // that choice untouched.
        bool ticked = false;
        answerer.act(QStringLiteral("look"), [&ticked](QWidget* dialog) {
            ticked = field<QCheckBox>(dialog, "serverSitesSetAsDefaultCheckbox")->isChecked();
            field<QPushButton>(dialog, "cancelButton")->click();
        });
        QVERIFY(!page.dedicated.onServerSitesDedicatedIpModifyClicked(&page.parent, {}, settings));
        QVERIFY(ticked);

        // A cancelled dialog changes nothing.
        answerer.act(QStringLiteral("cancel"), [](QWidget* dialog) {
            field<QPushButton>(dialog, "cancelButton")->click();
        });
        QVERIFY(!page.dedicated.onServerSitesDedicatedIpAddClicked(&page.parent, {}, settings));
        QCOMPARE(page.dedicatedList->count(), 2);

        // Taken from the list before saving and compared with the store afterwards. Only the end
        // of the id is checked, because the helper does not choose a country and the prefix is
        // whatever the dialog offered.
        const QString alphaId = page.dedicated.getServerSitesInList().first().getId();
        QVERIFY(alphaId.endsWith(QStringLiteral("-198.51.100.4")));
        page.save();
        QCOMPARE(storedDefault(), alphaId);
        QCOMPARE(BackendSettings().serverSitesWithDedicatedIp().size(), 2);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    // Three selected, the second the default: Cancel keeps it and the third.
    void dedicatedRemoveAsksForTheDefault_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("defaultAfterSave");
        // A is removed without a question, B brings up the box, and Cancel stops there: B and C
        // remain, 3 - 1 = 2, and the default is still B after saving.
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << 2 << "DEU-198.51.100.2";
        // Ok lets the removal run through A, B and C, so no row is left, and saving then removes
        // the stored default as well.
        QTest::newRow("ok") << int(QMessageBox::Ok) << 0 << NOT_STORED;
    }
    void dedicatedRemoveAsksForTheDefault()
    {
        QFETCH(int, answer);
        Page page;
        page.dedicated.setServerSitesInList({dedicatedSite("DEU", "A", "198.51.100.1"),
                                             dedicatedSite("DEU", "B", "198.51.100.2"),
                                             dedicatedSite("DEU", "C", "198.51.100.3")});
        // A dedicated site's id is its country code, a dash and its address, so this string names
        // B, the middle one of the three.
        GuiSettings().setDefaultServerSiteConnectionParameters(QStringLiteral("DEU-198.51.100.2"));
        page.select(page.dedicatedList, texts(*page.dedicatedList));

        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        GuiSettings settings;
        page.dedicated.onServerSitesDedicatedIpRemoveClicked(settings, &page.parent);
        // Three entries are selected but only one is the default, so exactly one box may appear,
        // whichever button answers it.
        QCOMPARE(answerer.seen().size(), 1);
        const ModalDialogAnswerer::Seen box = answerer.seen().first();
        QCOMPARE(box.text, QStringLiteral("You are removing your default server!"));
        QCOMPARE(box.informativeText, QStringLiteral("Are you sure?"));
        QCOMPARE(box.windowTitle, QStringLiteral("Warning"));
        QCOMPARE(box.standardButtons, QMessageBox::Ok | QMessageBox::Cancel);
        QTEST(page.dedicatedList->count(), "left");
        // Still stored until the settings are saved.
        QCOMPARE(storedDefault(), QStringLiteral("DEU-198.51.100.2"));
        page.save();
        QTEST(storedDefault(), "defaultAfterSave");
    }

    // Closing the box from its frame is Cancel.
    void dedicatedRemoveBoxClosed()
    {
        Page page;
        page.dedicated.setServerSitesInList({dedicatedSite("DEU", "B", "198.51.100.2")});
        GuiSettings().setDefaultServerSiteConnectionParameters(QStringLiteral("DEU-198.51.100.2"));
        page.select(page.dedicatedList, texts(*page.dedicatedList));
        ModalDialogAnswerer answerer;
        // QMessageBox treats closing the window as its escape button, which is Cancel in a box
        // offering Ok and Cancel. The only row must therefore stay.
        answerer.closeFromFrame();
        GuiSettings settings;
        page.dedicated.onServerSitesDedicatedIpRemoveClicked(settings, &page.parent);
        QCOMPARE(page.dedicatedList->count(), 1);
    }

    // ---- personal remote VPNs ----

    void personalLink()
    {
        Page page;
        // No load() is needed, as the label gets its text while the Page is being constructed. It
        // contains HTML, so the format is fixed rather than left to Qt's detection.
        QCOMPARE(page.link->textFormat(), Qt::RichText);
        const QString text = page.link->text();
        QVERIFY(text.startsWith(QStringLiteral("Enter your Personal Remote VPN configuration here.<br>")));
        QVERIFY(text.contains(QStringLiteral(">Read more and buy here</span></a>")));
        QVERIFY(text.contains(QStringLiteral("<span style=\" text-decoration: underline; color:#ffffff;\">")));
        // Parsed so that scheme and path can be checked one by one. The last check ties the label
        // to the constant: its href must be this same address.
        const QUrl url(PersonalRemoteVpnSettingsController::SHOP_URL);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/members/index.php/store/remote-vpn"));
        QVERIFY(text.contains(QStringLiteral("href=\"%1\"").arg(url.toString())));
    }

    void personalLoadAndSave()
    {
        BackendSettings().setServerSitesWithWireGuardConfigFile(
            {wireGuard("NLD", "Zulu", "203.0.113.20"), wireGuard("DEU", "Alpha", "198.51.100.20")});
        Page page;
        page.load();
        QCOMPARE(page.personalList->count(), 2);
        // The configurations were stored with Zulu first, so ascending texts show that loading
        // sorts them.
        QVERIFY(page.personalList->item(0)->text() < page.personalList->item(1)->text());
        QVERIFY(!page.personalRemove->isEnabled());
        // An empty configuration is no entry.
        page.personal.setWireguardConfigInList({WireGuardConfig(), wireGuard("DEU", "Alpha", "198.51.100.20")});
        QCOMPARE(page.personalList->count(), 1);
        QCOMPARE(page.personal.getWireguardConfigInList().first().endpointHost, QStringLiteral("198.51.100.20"));
        page.save();
        QSettings raw;
        // Two elements were stored at the start; saving must shrink the array to the single row
        // now listed, with no old element left behind.
        QCOMPARE(raw.beginReadArray(QStringLiteral("server-sites/wireguardcustomconfig")), 1);
        raw.endArray();
        // QSettings writes a "size" key for each array, so its absence shows that the list was not
        // also written below "preferences".
        QVERIFY(!raw.contains(QStringLiteral("preferences/server-sites/wireguardcustomconfig/size")));
    }

    void personalAdd()
    {
        Page page;
        GuiSettings().setDefaultServerSiteConnectionParameters(QStringLiteral("USA-Dallas"));
        page.load();
        ModalDialogAnswerer answerer;
        BackendSettings settings;
        const QString zulu = writeFile(QStringLiteral("zulu.conf"), QStringLiteral("203.0.113.20"));
        const QString alpha = writeFile(QStringLiteral("alpha.conf"), QStringLiteral("198.51.100.20"));

        fillPersonal(answerer, zulu, QStringLiteral("NLD"), QStringLiteral("Zulu"), false);
        QVERIFY(!page.personal.onServerSitesPersonalRemoteVpnAddClicked(&page.parent, {}, settings));
        fillPersonal(answerer, alpha, QStringLiteral("DEU"), QStringLiteral("Alpha"), true);
        QVERIFY(page.personal.onServerSitesPersonalRemoteVpnAddClicked(&page.parent, {}, settings));
        QCOMPARE(answerer.seen().at(1).windowTitle, QStringLiteral("Add new Personal Remote Vpn"));
        // Appended, not sorted, until the page is loaded again.
        QVERIFY(texts(*page.personalList).at(0).startsWith(QStringLiteral("Zulu")));
        QCOMPARE(page.personalList->count(), 2);
        QCOMPARE(storedDefault(), QStringLiteral("USA-Dallas"));

        // The same entry again only becomes current; its "Set as default" is ignored.
        page.personalList->setCurrentRow(1);
        fillPersonal(answerer, zulu, QStringLiteral("NLD"), QStringLiteral("Zulu"), true);
        // Returns false despite the ticked box. The default saved further down is Alpha's id,
        // which shows that the tick for Zulu did not replace the staged choice.
        QVERIFY(!page.personal.onServerSitesPersonalRemoteVpnAddClicked(&page.parent, {}, settings));
        QCOMPARE(page.personalList->count(), 2);
        QCOMPARE(page.personalList->currentRow(), 0);

        page.save();
        // Built from the fixture rather than read from the list: the same country, name and
        // endpoint must give the id that the dialog's entry was staged under.
        const QString alphaId = HalvorenServerSite::createFromWireguardConfig(
                                    wireGuard("DEU", "Alpha", QStringLiteral("198.51.100.20")))
                                    .getId();
        QCOMPARE(storedDefault(), alphaId);
        // Reloading the same page sorts the rows, so Alpha moves from row 1 to row 0.
        page.load();
        QVERIFY(texts(*page.personalList).at(0).startsWith(QStringLiteral("Alpha")));
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    void personalRemove()
    {
        const WireGuardConfig a = wireGuard("DEU", "A", "198.51.100.21");
        const WireGuardConfig b = wireGuard("DEU", "B", "198.51.100.22");
        const WireGuardConfig c = wireGuard("DEU", "C", "198.51.100.23");
        Page page;
        page.personal.setWireguardConfigInList({a, b, c});
        // The stored default is a site id, so the configuration is first turned into a site; B is
        // again the middle entry.
        const QString defaultId = HalvorenServerSite::createFromWireguardConfig(b).getId();
        GuiSettings().setDefaultServerSiteConnectionParameters(defaultId);
        page.select(page.personalList, texts(*page.personalList));
        QVERIFY(page.personalRemove->isEnabled());

        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::Cancel);
        GuiSettings settings;
        page.personal.onServerSitesPersonalRemoteVpnRemoveClicked(settings, &page.parent);
        // As on the dedicated page, A is gone before the question about B comes up, and Cancel
        // keeps B and C.
        QCOMPARE(page.personalList->count(), 2);
        QCOMPARE(answerer.seen().first().text, QStringLiteral("You are removing your default server!"));

        page.select(page.personalList, texts(*page.personalList));
        answerer.press(QMessageBox::Ok);
        page.personal.onServerSitesPersonalRemoteVpnRemoveClicked(settings, &page.parent);
        QCOMPARE(page.personalList->count(), 0);
        // The rows went away through the removal, not through a call to select(), and the button
        // must still follow.
        QVERIFY(!page.personalRemove->isEnabled());
        // Cancelling the settings now: the default and the stored list stay.
        QCOMPARE(storedDefault(), defaultId);
        page.save();
        QCOMPARE(storedDefault(), NOT_STORED);
    }

    // ---- the shared stage ----

    // The last choice wins whichever page made it, and a reload (Restore
    // Defaults) drops what was chosen.
    void stagedDefaultAcrossPages()
    {
        Page page;
        page.load();
        ModalDialogAnswerer answerer;
        BackendSettings settings;
        fillPersonal(answerer, writeFile(QStringLiteral("p.conf"), QStringLiteral("198.51.100.30")),
                     QStringLiteral("DEU"), QStringLiteral("P"), true);
        QVERIFY(page.personal.onServerSitesPersonalRemoteVpnAddClicked(&page.parent, {}, settings));
        fillDedicated(answerer, QStringLiteral("203.0.113.30"), QStringLiteral("D"), true);
        QVERIFY(page.dedicated.onServerSitesDedicatedIpAddClicked(&page.parent, {}, settings));
        // P was staged first and D after it, both before this save, so D's id must be stored even
        // though the personal page is saved last.
        page.save();
        const QString dedicatedId = page.dedicated.getServerSitesInList().first().getId();
        QCOMPARE(storedDefault(), dedicatedId);

        // Removing the default on one page, then choosing on the other.
        page.select(page.dedicatedList, texts(*page.dedicatedList));
        answerer.press(QMessageBox::Ok);
        GuiSettings gui;
        page.dedicated.onServerSitesDedicatedIpRemoveClicked(gui, &page.parent);
        // The store still holds D's id here. The empty result shows that a staged "no default"
        // counts as a choice of its own and hides the stored one.
        QCOMPARE(page.stage->effectiveDefault(gui), QString());

        // Stages a new default that is never saved, so that the reload below has something to
        // drop.
        fillDedicated(answerer, QStringLiteral("203.0.113.31"), QStringLiteral("E"), true);
        QVERIFY(page.dedicated.onServerSitesDedicatedIpAddClicked(&page.parent, {}, settings));
        GuiSettings().clear();
        // Put back after the clear, as in init(), so that the reload finds the configuration
        // directory.
        QSettings().setValue("config/configDir", m_config.path());
        page.load();
        QVERIFY(!page.stage->isStaged());
        page.save();
        // The clear removed D's id from the store and the reload dropped E from the stage, so
        // saving has no default left to write.
        QCOMPARE(storedDefault(), NOT_STORED);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    // A file added on the page is stored so that the WireGuard interface
    // reads it back whole.
    void personalEntryReadsBackForTheInterface()
    {
        Page page;
        page.load();
        const QString path = writeFile(QStringLiteral("lab.conf"), QStringLiteral("198.51.100.40"));
        ModalDialogAnswerer answerer;
        BackendSettings settings;
        fillPersonal(answerer, path, QStringLiteral("DEU"), QStringLiteral("Lab"), false);
        page.personal.onServerSitesPersonalRemoteVpnAddClicked(&page.parent, {}, settings);
        page.save();

        // The entry as the page holds it serves both as the key for the lookup and as the
        // reference for the values read back.
        const WireGuardConfig added = page.personal.getWireguardConfigInList().first();
        const HalvorenServerSite site = HalvorenServerSite::createFromWireguardConfig(added);
        // A fresh BackendSettings looks the configuration up by its site, so the result comes from
        // the store and not from the page.
        const WireGuardConfig stored = BackendSettings().getWireguardCustomConfigForServerSite(site);
        // The full text is compared as well as the parsed fields, so anything lost or rewritten in
        // the file's content would show.
        QCOMPARE(stored.configuration, QString::fromUtf8(wireGuardText(QStringLiteral("198.51.100.40"))));
        QCOMPARE(stored.privateKey, added.privateKey);
        QCOMPARE(stored.publicKey, added.publicKey);
        QCOMPARE(stored.endpointHost, QStringLiteral("198.51.100.40"));
        QCOMPARE(stored.endpointPort, 51820);
        QCOMPARE(stored.address, QHostAddress(QStringLiteral("10.7.0.2")));
        // Country and comment were entered in the dialog, while the values above come from the
        // file; both kinds must survive in one stored entry.
        QCOMPARE(stored.countryCode, QStringLiteral("DEU"));
        QCOMPARE(stored.comment, QStringLiteral("Lab"));
        QVERIFY(BackendSettings().hasServerSiteCustomWireGuardConfiguration(site));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated .moc has to be included at the end
// for its slots to be found and linked.
HALVOREN_TEST_MAIN(TestServerSitesSettingsPages)

#include "tst_serversitessettingspages.moc"
