/*
 * Builds the DNS part of the settings form from real Qt widgets, joins it to the settings
 * controller and checks two ends: what the widgets show after loading and what the store holds
 * after saving. Choices a test needs are written to the store first, then a page is built and
 * loaded, changed by clicks, and saved. Page and tests share nothing but that store and the DNS
 * cache file, and both are cleared before a test or data row starts. Dialogs block the click that
 * opens them, so their answers are queued beforehand. Messages for the backend are recorded and
 * compared as JSON.
 */
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/shots.h"
#include "fixtures/widgetfield.h"
#include "frontend/controllers/dnssettingscontroller.h"
#include "messaging/recorders.h"
#include "model/dnsmanagerpreference.h"
#include "model/dnspreferenceaction.h"
#include "model/dnsrecoverypreference.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using TestSupport::field;

namespace {

// With dns2 empty the second address is a default constructed, null QHostAddress. So MINE has two
// servers and HOME has one, and both shapes go through the store in roundTrip().
DnsListEntry entry(const QString& name, const QString& dns1, const QString& dns2 = QString())
{
    return DnsListEntry(name, QHostAddress(dns1), dns2.isEmpty() ? QHostAddress() : QHostAddress(dns2), true);
}

const DnsListEntry MINE = entry("Mine", "192.0.2.7", "192.0.2.8");
const DnsListEntry HOME = entry("Home", "192.0.2.53");
// Taken by position, while the tests look for it by the text Google. If the order of presets()
// changes, this index has to change with it.
const DnsListEntry GOOGLE = DnsList::presets().at(1);

using Action = DnsPreferenceAction;

// The DNS group as the settings form lays it out, with the settings
// widget's joins of its signals to the controller.
struct DnsPage
{
    // Owns the widgets below: the layout made in the constructor reparents them to the group,
    // whose destructor deletes them. Controller and backend are declared after the group, so they
    // are destroyed first, while the widgets still exist.
    QGroupBox group{QStringLiteral("DNS")};
    QCheckBox* blockOutsideDns = new QCheckBox(QStringLiteral("Block outside DNS"));
    QCheckBox* refreshDNSCache = new QCheckBox(QStringLiteral("Refresh local DNS cache when connected"));
    QPushButton* cleanDNSCache = new QPushButton(QStringLiteral("Clean Cache"));
    QCheckBox* lookupHostnameBeforeConnecting = new QCheckBox(QStringLiteral("Look up server hostname before connecting"));
    QLabel* dnsManagerLabel = new QLabel(QStringLiteral("DNS Manager"));
    QComboBox* dnsManagerComboBox = new QComboBox;
    // The two radio buttons end up with the same parent and are auto-exclusive by default: ticking
    // one unticks the other, and toggled is then emitted by both.
    QRadioButton* useAdBlockDns = new QRadioButton(QStringLiteral("Use Ad Blocking DNS when connected"));
    QRadioButton* useCustomDns = new QRadioButton(QStringLiteral("Use these static DNS"));
    QPushButton* dnsListWidget = new QPushButton(QStringLiteral("Edit ..."));
    QLabel* onStartDnsLabel = new QLabel(QStringLiteral(" - at application start (requires application restart)"));
    QComboBox* onStartDnsComboBox = new QComboBox;
    QLabel* beforeConnectDnsLabel = new QLabel(QStringLiteral(" - while establishing VPN connection"));
    QComboBox* beforeConnectDnsComboBox = new QComboBox;
    QLabel* afterConnectDnsLabel = new QLabel(QStringLiteral(" - when VPN is connected"));
    QComboBox* afterConnectDnsComboBox = new QComboBox;
    QComboBox* recoverDNSStackOnStart = new QComboBox;
    QPushButton* setSystemDNSButton = new QPushButton(QStringLiteral("Set System DNS..."));
    DnsSettingsController controller;
    RecordingBackend backend;

    // The order matters: layout, then setup(), then connections. The widgets have their parent
    // before the controller hides some of them, and the controller holds its widgets before a
    // signal can reach it.
    DnsPage()
    {
        group.setObjectName(QStringLiteral("dnsGroupBox"));
        auto* grid = new QGridLayout(&group);
        int row = 0;
        grid->addWidget(useAdBlockDns, row++, 0, 1, 2);
        // row moves on with the last widget of a grid row. Here it is 1 for both the radio button
        // and its Edit button, and becomes 2 after the button is added.
        grid->addWidget(useCustomDns, row, 0);
        grid->addWidget(dnsListWidget, row++, 1);
        grid->addWidget(onStartDnsLabel, row, 0);
        grid->addWidget(onStartDnsComboBox, row++, 1);
        grid->addWidget(beforeConnectDnsLabel, row, 0);
        grid->addWidget(beforeConnectDnsComboBox, row++, 1);
        grid->addWidget(afterConnectDnsLabel, row, 0);
        grid->addWidget(afterConnectDnsComboBox, row++, 1);
        grid->addWidget(new QLabel(QStringLiteral("Enable DNS state recovery on start")), row, 0);
        grid->addWidget(recoverDNSStackOnStart, row++, 1);
        grid->addWidget(dnsManagerLabel, row, 0);
        grid->addWidget(dnsManagerComboBox, row++, 1);
        grid->addWidget(refreshDNSCache, row, 0);
        grid->addWidget(cleanDNSCache, row++, 1);
        grid->addWidget(lookupHostnameBeforeConnecting, row++, 0, 1, 2);
        grid->addWidget(blockOutsideDns, row++, 0, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("Set system DNS (permanent option)")), row, 0);
        grid->addWidget(setSystemDNSButton, row++, 1);

        controller.setup(blockOutsideDns, refreshDNSCache, cleanDNSCache, lookupHostnameBeforeConnecting,
                         dnsManagerLabel, dnsManagerComboBox, useAdBlockDns, useCustomDns, onStartDnsLabel,
                         onStartDnsComboBox, beforeConnectDnsLabel, beforeConnectDnsComboBox, afterConnectDnsLabel,
                         afterConnectDnsComboBox, recoverDNSStackOnStart);
        // The lambdas hold this, so a page has to stay where it was built. The QGroupBox member
        // cannot be copied, which keeps the page from being copied too.
        QObject::connect(useAdBlockDns, &QRadioButton::toggled,
                         [this](bool on) { controller.onUseAdBlockDnsToggled(on); });
        QObject::connect(useCustomDns, &QRadioButton::toggled,
                         [this](bool on) { controller.onUseCustomDnsToggled(on); });
        QObject::connect(dnsListWidget, &QPushButton::clicked, [this] { controller.onDnsListWidgetClicked(&group); });
        // The click hands over the page's own backend object, so a test can read in backend.calls
        // what was sent.
        QObject::connect(setSystemDNSButton, &QPushButton::clicked,
                         [this] { controller.onSetSystemDNSButtonClicked(&backend, &group); });
        QObject::connect(cleanDNSCache, &QPushButton::clicked, [this] { controller.onCleanDNSCacheClicked(&group); });
    }

    // Takes its own settings object on purpose: values reach the page through the store, as they
    // would from another part of the program. Whatever a test wants shown must be stored before
    // this call.
    void load()
    {
        BackendSettings settings;
        controller.loadSettings(settings);
    }
    // The settings object is gone when this returns, so a test that checks the result reads it
    // through another object and not from the one written to.
    void save()
    {
        BackendSettings settings;
        controller.saveSettings(settings);
    }
};

// Keeps the order of the box, so comparing the result also finds items that are misplaced or
// listed twice.
QStringList texts(const QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result.append(box->itemText(i));
    return result;
}

// Follows the order of presets(). The tests put the fixed choices in front of these names to get
// the full expected content of a box.
QStringList presetNames()
{
    QStringList names;
    for (const DnsListEntry& e : DnsList::presets())
        names.append(e.getName());
    return names;
}

// Writes the three actions and leaves the custom list alone. An action can therefore name an entry
// that the list lacks, which unknownStoredChoice() makes use of.
void storeActions(const Action& onStart, const Action& beforeConnect, const Action& afterConnect)
{
    BackendSettings settings;
    settings.setDnsPreferenceActionOnStart(onStart);
    settings.setDnsPreferenceActionBeforeConnect(beforeConnect);
    settings.setDnsPreferenceActionAfterConnect(afterConnect);
}

// Compares the name inside the entry stored under Qt::UserRole, not the text on display. Gives
// nullptr when no entry has the name, so ask for names the list holds; with duplicates the first
// one wins.
QListWidgetItem* itemNamed(QListWidget* list, const QString& name)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).value<DnsListEntry>().getName() == name)
            return list->item(i);
    }
    return nullptr;
}

// Asked of DnsJson instead of being spelled out, so the tests create and look for the file at the
// path the application code gives.
QString cachePath()
{
    return DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls init() before each test
// and again before each row of a _data table.
class TestDnsSettingsController : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::clearSettings();
        const QString cache = cachePath();
        // The path can hold a file, or a folder left by cleanCacheFails(). QFile::remove() deals
        // with the file and removeRecursively() with the folder; the one that does not fit changes
        // nothing.
        QFile::remove(cache);
        QDir(cache).removeRecursively();
    }

    void setupHidesWhatThisPlatformLacks()
    {
        DnsPage page;
        // The page is not shown here, so isVisible() would be false for every widget on it.
        // isHidden() is true for a child in a layout only after it was hidden explicitly, which is
        // what setup() has to have done without load().
        QVERIFY(page.blockOutsideDns->isHidden());
        QVERIFY(page.dnsManagerLabel->isHidden());
        QVERIFY(page.dnsManagerComboBox->isHidden());
        QCOMPARE(page.controller.getDnsList(), DnsList());
    }

    // A fresh store: nothing at start or while connecting, so those two
    // boxes are not offered; saving writes the same choices again.
    void defaults()
    {
        DnsPage page;
        page.load();
        QCOMPARE(texts(page.recoverDNSStackOnStart), (QStringList{"Auto recover", "No (forget information)"}));
        QCOMPARE(texts(page.onStartDnsComboBox), QStringList{"None"} + presetNames());
        QCOMPARE(texts(page.beforeConnectDnsComboBox), QStringList{"None"} + presetNames());
        QCOMPARE(texts(page.afterConnectDnsComboBox),
                 (QStringList{"Pushed DNS", "VPN DNS", "Ad Blocking DNS"} + presetNames()));
        QCOMPARE(page.afterConnectDnsComboBox->currentText(), QStringLiteral("Pushed DNS"));
        // The element type is spelled out because the braces mix combo boxes and labels, for which
        // no common type would be deduced.
        for (QWidget* hidden : std::initializer_list<QWidget*>{page.onStartDnsComboBox, page.beforeConnectDnsComboBox,
                                                               page.onStartDnsLabel, page.beforeConnectDnsLabel})
            QVERIFY(hidden->isHidden());
        QVERIFY(!page.afterConnectDnsComboBox->isHidden());
        QCOMPARE(texts(page.dnsManagerComboBox), QStringList{"Default"});
        QVERIFY(page.useCustomDns->isChecked());
        // init() removed the cache file, and without it there is nothing to clean.
        QVERIFY(!page.cleanDNSCache->isEnabled());

        TestSupport::clearSettings();
        page.save();
        BackendSettings settings;
        QCOMPARE(settings.getDnsPreferenceActionOnStart(), Action::getDnsPreferenceActionNone());
        QCOMPARE(settings.getDnsPreferenceActionBeforeConnect(), Action::getDnsPreferenceActionNone());
        QCOMPARE(settings.getDnsPreferenceActionAfterConnect(), Action::getDnsPreferenceActionPushed());
        QCOMPARE(settings.getCustomDNS(), DnsList());
        QVERIFY(!settings.isAdBlockingDnsPreferred());
        QCOMPARE(settings.getDnsManagerSettings(), DnsManagerPreference::DEFAULT_DNSMANAGER_SETTINGS());
    }

    // Every key of the page is read and written back as it was.
    void roundTrip_data()
    {
        // Both values are run because one of them equals the default of a yes/no key. That row
        // alone would pass even if the key were not stored at all.
        QTest::addColumn<bool>("flags");
        QTest::newRow("ticked") << true;
        QTest::newRow("unticked") << false;
    }
    void roundTrip()
    {
        QFETCH(bool, flags);
        {
            BackendSettings settings;
            // The entries have to be in the stored list as well as in the actions. Otherwise the
            // boxes would have no item for them and fall back to their first one.
            settings.setCustomDNS(DnsList({MINE, HOME}));
            settings.setAdBlockingDnsPreferred(flags);
            settings.setRecoverDNSStackOnStart(flags ? DnsRecoveryPreference::getDnsRecoveryPreferenceForget()
                                                     : DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
            settings.setRefreshDNSCache(flags);
            settings.setLookupHostnameBeforeConnecting(flags);
        }
        // The three boxes cover the different sources of items: an own entry at start, a preset
        // while connecting, and after connecting a fixed choice in the ticked row or an own entry
        // in the other.
        storeActions(Action::getDnsPreferenceActionCustom(MINE), Action::getDnsPreferenceActionCustom(GOOGLE),
                     flags ? Action::getDnsPreferenceActionVpn() : Action::getDnsPreferenceActionCustom(HOME));
        DnsPage page;
        page.load();
        QCOMPARE(page.onStartDnsComboBox->currentText(), QStringLiteral("Mine"));
        QCOMPARE(page.beforeConnectDnsComboBox->currentText(), QStringLiteral("Google"));
        QCOMPARE(page.afterConnectDnsComboBox->currentText(), flags ? QStringLiteral("VPN DNS") : QStringLiteral("Home"));
        QVERIFY(!page.onStartDnsComboBox->isHidden());
        QCOMPARE(page.useAdBlockDns->isChecked(), flags);
        QCOMPARE(page.refreshDNSCache->isChecked(), flags);
        QCOMPARE(page.lookupHostnameBeforeConnecting->isChecked(), flags);

        // Without this the checks below would find the values the test stored itself, even if
        // save() wrote nothing.
        TestSupport::clearSettings();
        page.save();
        BackendSettings settings;
        // The presets are built in: stored once more, they would be listed twice.
        QCOMPARE(settings.getCustomDNS(), DnsList({MINE, HOME}));
        QCOMPARE(settings.getDnsPreferenceActionOnStart(), Action::getDnsPreferenceActionCustom(MINE));
        QCOMPARE(settings.getDnsPreferenceActionBeforeConnect(), Action::getDnsPreferenceActionCustom(GOOGLE));
        QCOMPARE(settings.getDnsPreferenceActionAfterConnect(),
                 flags ? Action::getDnsPreferenceActionVpn() : Action::getDnsPreferenceActionCustom(HOME));
        QCOMPARE(settings.isAdBlockingDnsPreferred(), flags);
        QCOMPARE(settings.recoverDNSStackOnStart(), flags ? DnsRecoveryPreference::getDnsRecoveryPreferenceForget()
                                                          : DnsRecoveryPreference::getDnsRecoveryPreferenceAutoRecover());
        QCOMPARE(settings.getRefreshDNSCache(), flags);
        QCOMPARE(settings.getLookupHostnameBeforeConnecting(), flags);
    }

    // One of the first two set is enough to offer both.
    void oneEarlyActionShowsBoth()
    {
        // Only the second action is set. The start box must appear all the same, showing None.
        storeActions(Action::getDnsPreferenceActionNone(), Action::getDnsPreferenceActionCustom(GOOGLE),
                     Action::getDnsPreferenceActionPushed());
        DnsPage page;
        page.load();
        QVERIFY(!page.onStartDnsComboBox->isHidden());
        QVERIFY(!page.beforeConnectDnsLabel->isHidden());
        QCOMPARE(page.onStartDnsComboBox->currentText(), QStringLiteral("None"));
        QCOMPARE(page.beforeConnectDnsComboBox->currentText(), QStringLiteral("Google"));
    }

    // A stored entry that is gone from the list selects the first item.
    void unknownStoredChoice()
    {
        // Gone is put into two actions but not into the custom list, so no box has an item for it.
        // The boxes have different first items, hence two different fallbacks below.
        storeActions(Action::getDnsPreferenceActionCustom(entry("Gone", "192.0.2.99")),
                     Action::getDnsPreferenceActionNone(), Action::getDnsPreferenceActionCustom(entry("Gone", "192.0.2.99")));
        DnsPage page;
        page.load();
        QCOMPARE(page.onStartDnsComboBox->currentText(), QStringLiteral("None"));
        QCOMPARE(page.afterConnectDnsComboBox->currentText(), QStringLiteral("Pushed DNS"));
        // Saving writes what the boxes show now, so the fallback replaces the stored Gone entry.
        page.save();
        QCOMPARE(BackendSettings().getDnsPreferenceActionOnStart(), Action::getDnsPreferenceActionNone());
        QCOMPARE(BackendSettings().getDnsPreferenceActionAfterConnect(), Action::getDnsPreferenceActionPushed());
    }

    void adBlockingDisablesTheActions()
    {
        BackendSettings().setAdBlockingDnsPreferred(true);
        storeActions(Action::getDnsPreferenceActionCustom(GOOGLE), Action::getDnsPreferenceActionNone(),
                     Action::getDnsPreferenceActionPushed());
        DnsPage page;
        page.load();
        const auto boxes = {page.onStartDnsComboBox, page.beforeConnectDnsComboBox, page.afterConnectDnsComboBox};
        const auto labels = {page.onStartDnsLabel, page.beforeConnectDnsLabel, page.afterConnectDnsLabel};
        for (QComboBox* box : boxes)
            QVERIFY(!box->isEnabled());
        // The labels are checked by their style sheet, compared as a whole string: a change in its
        // spacing fails here just as a change of colour does.
        for (QLabel* label : labels)
            QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color : grey; }"));
        // This also unticks the ad blocking button, so the controller hears of both changes. The
        // boxes must be usable at once, without saving or loading again.
        page.useCustomDns->click();
        for (QComboBox* box : boxes)
            QVERIFY(box->isEnabled());
        for (QLabel* label : labels)
            QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { color : white; }"));
        page.save();
        QVERIFY(!BackendSettings().isAdBlockingDnsPreferred());
    }

    // The list dialog gets every entry and the fixed two; the chosen ones
    // are not editable. What it changes reaches the boxes, by text.
    void listDialog()
    {
        BackendSettings().setCustomDNS(DnsList({MINE, HOME}));
        storeActions(Action::getDnsPreferenceActionCustom(HOME), Action::getDnsPreferenceActionNone(),
                     Action::getDnsPreferenceActionCustom(GOOGLE));
        DnsPage page;
        page.load();
        ModalDialogAnswerer answerer;
        QStringList offered;
        // Answers are used in the order they are queued: the list dialog first, then the entry
        // dialog for the rename, then the one for the new entry.
        answerer.act("rename Mine, add Office", [&](QWidget* dialog) {
            auto* list = field<QListWidget>(dialog, "customDnsList");
            auto* edit = field<QPushButton>(dialog, "customDNSListEdit");
            // Home and Google are in use by an action, and the last two are the fixed entries, so
            // Edit may be enabled for Mine alone. The selection is cleared first so that one entry
            // is judged at a time.
            for (const char* name : {"Home", "Mine", "Google", "VPN DNS", "Ad Blocking DNS"}) {
                list->clearSelection();
                itemNamed(list, QString::fromLatin1(name))->setSelected(true);
                if (edit->isEnabled())
                    offered.append(QString::fromLatin1(name));
            }
            // Six presets, the two fixed entries, Mine and Home.
            QCOMPARE(list->count(), 10);
            // The loop left the last fixed entry selected, so Mine has to be chosen again before
            // Edit is clicked.
            list->setCurrentItem(itemNamed(list, "Mine"));
            // Edit opens another modal dialog and would block inside this handler. The timer lets
            // the handler return first, and the click then comes from the event loop.
            QTimer::singleShot(0, edit, &QPushButton::click);
        });
        // Each entry dialog, once answered, has its list dialog go on.
        answerer.act("rename", [](QWidget* dialog) {
            field<QLineEdit>(dialog, "nameNS")->setText("Work");
            field<QPushButton>(dialog, "okButton")->click();
            // window() finds the list dialog whether the entry dialog's parent is that dialog or a
            // widget inside it.
            QWidget* listDialog = dialog->parentWidget()->window();
            QTimer::singleShot(0, field<QPushButton>(listDialog, "customDNSListAdd"), &QPushButton::click);
        });
        answerer.act("new entry", [](QWidget* dialog) {
            field<QLineEdit>(dialog, "nameNS")->setText("Office");
            field<QLineEdit>(dialog, "dns1Address")->setText("198.51.100.53");
            field<QPushButton>(dialog, "okButton")->click();
            QWidget* listDialog = dialog->parentWidget()->window();
            QTimer::singleShot(0, field<QPushButton>(listDialog, "okButton"), &QPushButton::click);
        });
        // Returns after the whole chain of dialogs has closed, so the checks can follow directly.
        page.dnsListWidget->click();
        QCOMPARE(answerer.unexpectedCount(), 0);
        QCOMPARE(offered, QStringList{"Mine"});
        QCOMPARE(answerer.seen().at(0).windowTitle, QStringLiteral("Edit static DNS"));

        // The renamed entry keeps its place and both its servers, as only the name was edited; the
        // new one goes to the end.
        const DnsList expected({entry("Work", "192.0.2.7", "192.0.2.8"), HOME, entry("Office", "198.51.100.53")});
        QCOMPARE(page.controller.getDnsList(), expected);
        for (QComboBox* box : {page.onStartDnsComboBox, page.beforeConnectDnsComboBox, page.afterConnectDnsComboBox}) {
            QVERIFY(!texts(box).contains("Mine"));
            // Own entries come after the presets. The start box now has None, six presets and
            // these three, ten items, so mid(7) gives the last three.
            QCOMPARE(texts(box).mid(texts(box).size() - 3), (QStringList{"Work", "Home", "Office"}));
        }
        QCOMPARE(page.onStartDnsComboBox->currentText(), QStringLiteral("Home"));
        QCOMPARE(page.afterConnectDnsComboBox->currentText(), QStringLiteral("Google"));
        // Nothing stored until the page is saved.
        QCOMPARE(BackendSettings().getCustomDNS(), DnsList({MINE, HOME}));
        page.save();
        QCOMPARE(BackendSettings().getCustomDNS(), expected);
    }

    // Cancel keeps the list, and the boxes are rebuilt with their choices.
    void listDialogCancel()
    {
        BackendSettings().setCustomDNS(DnsList({MINE}));
        storeActions(Action::getDnsPreferenceActionCustom(MINE), Action::getDnsPreferenceActionNone(),
                     Action::getDnsPreferenceActionAdBlocking());
        DnsPage page;
        page.load();
        ModalDialogAnswerer answerer;
        answerer.act("remove Google? not offered; remove via Cancel", [](QWidget* dialog) {
            auto* list = field<QListWidget>(dialog, "customDnsList");
            itemNamed(list, "Mine")->setSelected(true);
            // In use at start: cannot go.
            QVERIFY(!field<QPushButton>(dialog, "customDNSListRemove")->isEnabled());
            field<QPushButton>(dialog, "cancelButton")->click();
        });
        page.dnsListWidget->click();
        // One dialog in total: cancelling asks no further question.
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(page.controller.getDnsList(), DnsList({MINE}));
        QCOMPARE(page.onStartDnsComboBox->currentText(), QStringLiteral("Mine"));
        QCOMPARE(page.afterConnectDnsComboBox->currentText(), QStringLiteral("Ad Blocking DNS"));
        // None, the six presets and Mine. A rebuild that added to the old items instead of
        // replacing them would give a higher count.
        QCOMPARE(page.onStartDnsComboBox->count(), 1 + 6 + 1);
    }

    void setSystemDns_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("logLine");
        // The entries expected at the backend, in order. An empty list means that no call may be
        // made.
        QTest::addColumn<QList<DnsListEntry>>("sent");
        QTest::newRow("automatic") << "" << "okButton" << "System NameServer are changed"
                                   << QList<DnsListEntry>{DnsListEntry::DHCPDEFAULT};
        QTest::newRow("own entry") << "Mine" << "okButton" << "System NameServer are changed"
                                   << QList<DnsListEntry>{MINE};
        QTest::newRow("cancel") << "Mine" << "cancelButton" << "System NameServer changing: operation aborted"
                                << QList<DnsListEntry>{};
    }
    void setSystemDns()
    {
        QFETCH(QString, choice);
        QFETCH(QString, button);
        QFETCH(QString, logLine);
        QFETCH(QList<DnsListEntry>, sent);
        BackendSettings().setCustomDNS(DnsList({MINE}));
        DnsPage page;
        page.load();
        ModalDialogAnswerer answerer;
        answerer.act("choose", [=](QWidget* dialog) {
            auto* box = field<QComboBox>(dialog, "nameServerComboBox");
            // One item in front, the six presets and Mine.
            QCOMPARE(box->count(), 1 + 6 + 1);
            // Without a choice the box stays on the item the dialog opened with.
            if (!choice.isEmpty())
                box->setCurrentIndex(box->findText(choice));
            // The row gives the button's object name, so one handler serves both confirming and
            // cancelling.
            dialog->findChild<QPushButton*>(button)->click();
        });
        // Has to exist before the click, or the line logged during the click would be missed.
        LogCapture log;
        page.setSystemDNSButton->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).windowTitle, QStringLiteral("Set System DNS"));
        QCOMPARE(log.matching(logLine).size(), 1);
        // Compared before the loop: it catches surplus calls, and it keeps at(i) below within
        // range, since a failed QCOMPARE leaves the test.
        QCOMPARE(page.backend.calls.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i)
            QCOMPARE(page.backend.calls.at(i).data, BackendMessageFactory().toJsonMessage(sent.at(i)));
    }

    void cleanCache()
    {
        // The folder for the cache may not exist yet, and writing a file does not create it. The
        // file must be in place before the page is built and loaded, or the button would be
        // disabled.
        QVERIFY(QDir().mkpath(QFileInfo(cachePath()).absolutePath()));
        QVERIFY(TestSupport::writeFile(cachePath(), "{}"));
        DnsPage page;
        page.load();
        QVERIFY(page.cleanDNSCache->isEnabled());
        // Nothing is queued, so a dialog that opens in this test counts as unexpected.
        ModalDialogAnswerer answerer;
        page.cleanDNSCache->click();
        QVERIFY(!QFile::exists(cachePath()));
        QVERIFY(!page.cleanDNSCache->isEnabled());
        // No file: nothing to say.
        page.cleanDNSCache->setEnabled(true);
        // click() does nothing on a disabled button, which is why it was enabled by hand. The
        // handler must run with the file missing and disable the button again.
        page.cleanDNSCache->click();
        QVERIFY(!page.cleanDNSCache->isEnabled());
        // Gives a dialog that opens late the time to appear before the counts are read.
        QTest::qWait(50);
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    // A cache that cannot be removed (here a folder in its place) warns,
    // and the button is disabled all the same.
    void cleanCacheFails()
    {
        // Creates a folder at the cache path with another one inside. Something exists there,
        // which is enough to enable the button, but a folder that is not empty cannot be removed
        // as a file. The next init() clears it away.
        QVERIFY(QDir().mkpath(cachePath() + "/blocker"));
        DnsPage page;
        page.load();
        QVERIFY(page.cleanDNSCache->isEnabled());
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::Ok);
        page.cleanDNSCache->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Local DNS cache could not be deleted."));
        // The box must offer Ok alone: it tells of the failure and leaves nothing to decide.
        QCOMPARE(answerer.seen().at(0).standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!page.cleanDNSCache->isEnabled());
    }

    // The page as a user sees it, for `make shots`.
    void shots_data()
    {
        // The number is cast to GuiSettings::Theme in shots() and also selects the style sheet and
        // the picture's name, so a further row needs those choices extended too.
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void shots()
    {
        QFETCH(int, theme);
        // Skips before the store is touched or a window opened, so an ordinary test run needs
        // neither the style sheets nor a visible page.
        if (!Shots::enabled())
            QSKIP("pictures only for make shots");
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        BackendSettings().setCustomDNS(DnsList({MINE, HOME}));
        // With Mine set at start, the two early boxes are offered and so appear in the picture.
        storeActions(Action::getDnsPreferenceActionCustom(MINE), Action::getDnsPreferenceActionNone(),
                     Action::getDnsPreferenceActionVpn());
        DnsPage page;
        QFile sheet(theme == 1 ? ":/resources/SettingsWidget.qss" : ":/resources/ModernSettings.qss");
        // Standing in for the settings widget, whose sheet it takes.
        page.group.setObjectName(QStringLiteral("SettingsWidget"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        page.group.setStyleSheet(QString::fromLatin1(sheet.readAll()));
        page.load();
        // The height is taken after load(), when it is settled which rows are shown: hidden
        // widgets take no room in the layout.
        page.group.resize(560, page.group.sizeHint().height());
        page.group.show();
        // The picture is taken once the window system has exposed the window, so the page is on
        // screen by then.
        QVERIFY(QTest::qWaitForWindowExposed(&page.group));
        Shots::save(&page.group, theme == 1 ? "dnspage-classic" : "dnspage-modern");
    }
};

// The test class is declared in this source file and not in a header, so the moc output for
// Q_OBJECT has to be included here, after the class.
HALVOREN_TEST_MAIN(TestDnsSettingsController)
#include "tst_dnssettingscontroller.moc"
