#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/serversitespages.h"
#include "fixtures/shots.h"
#include "fixtures/widgetfield.h"
#include "frontend/controllers/appkillsettingscontroller.h"
#include "frontend/controllers/guipreference.h"
#include "frontend/widgets/ipaddressedit.h"
#include "frontend/widgets/settingsdialog.h"
#include "frontend/widgets/settingswidget.h"
#include "messaging/recorders.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/mtupreference.h"
#include "model/serversiteproperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

// The settings dialog over a recording back end: its pages and their
// highlight, Save, Cancel, closing and Restore Defaults, and the pages of
// every group as a user drives them: general, utilities, network with its
// DNS group, firewall, VPN, the two server lists and the account.

namespace {

using namespace ServerSitesPages;
using TestSupport::field;

// Answers the dedicated-IP entry dialog as a user would, or cancels it
// when no address is given.
void fillDedicated(ModalDialogAnswerer& answerer, const QString& address, bool setAsDefault)
{
    // The lambda captures by value because it runs later, when a click opens the dialog, and by
    // then this function has returned and its parameters are gone.
    answerer.act(QStringLiteral("dedicated entry"), [=](QWidget* dialog) {
        // An empty address takes the cancel path and leaves before the fields are touched, so
        // setAsDefault has no effect in that case.
        if (address.isEmpty()) {
            field<QPushButton>(dialog, "cancelButton")->click();
            return;
        }
        // The fields are filled before OK is clicked: OK depends on the address, and click() on a
        // disabled button does nothing, which would leave the dialog open.
        field<QLineEdit>(dialog, "serverSitesDedicatedIpAddress")->setText(address);
        field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral("Mine"));
        field<QCheckBox>(dialog, "serverSitesSetAsDefaultCheckbox")->setChecked(setAsDefault);
        field<QPushButton>(dialog, "okButton")->click();
    });
}

// An OS layer with a log-in item of its own.
class AutostartOs : public NeutralOsAbstraction
{
public:
    // Tests may set this directly to pretend that the log-in item already exists; the two
    // overrides below change it as the dialog would.
    bool autostart = false;
    // Whether turning the log-in item on asks first.
    bool askBeforeAutostart = false;
    bool supportsAutostart() override { return true; }
    bool autostartRequiresSystemSpecificPreconditions() override { return askBeforeAutostart; }
    QString autostartPreconditionsConfirmationQuestion() override { return QStringLiteral("Allow the log-in item?"); }
    void enableAutostart() override
    {
        // The inherited call list is what tests count. The flag alone could not show a write that
        // leaves the state as it was, such as disabling an item that is already off.
        calls.append("enableAutostart");
        autostart = true;
    }
    void disableAutostart() override
    {
        calls.append("disableAutostart");
        autostart = false;
    }
    bool isAutostartEnabled() override { return autostart; }
};

// Holds the dialog together with the two fakes it works on. The member order matters: members are
// destroyed in reverse, so the dialog goes before the OS layer and the back end that it refers to.
struct Rig {
    AutostartOs os;
    RecordingBackend backend;
    std::unique_ptr<SettingsDialog> dialog;

    // The defaults suit most tests here. Passing true for globalRoute gives the state in which the
    // kill switch locks other network options.
    explicit Rig(bool globalRoute = false, bool autoLogin = true)
    {
        dialog = std::make_unique<SettingsDialog>(nullptr, os, backend, globalRoute, autoLogin);
    }
    // Looks a widget up by object name and by type, so a wrong T counts as not found just like a
    // wrong name. A miss ends the whole run through qFatal, which is why callers use the pointer
    // without a null check.
    template<typename T>
    T* child(const char* name) const
    {
        T* found = dialog->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no widget %s", name);
        }
        return found;
    }
    QStackedWidget* stack() const { return child<QStackedWidget>("stackedWidget"); }
    QDialogButtonBox* buttons() const { return child<QDialogButtonBox>("buttonBox"); }
    // Clicks the real button, so the dialog's own save handling runs. If saving will raise a
    // message box, its answer has to be queued before this call.
    void save() { buttons()->button(QDialogButtonBox::Save)->click(); }
    void cancel() { buttons()->button(QDialogButtonBox::Cancel)->click(); }
    // The cast gives QCOMPARE an int on both sides, since it does not compare values of different
    // types.
    int updateServerListCalls() const { return int(backend.operations().count("updateServerList")); }
};

// Returns one "objectName=styleSheet" string for each page button, in button order, so a test can
// check which button is highlighted and count those that are not.
QStringList highlighted(const Rig& rig)
{
    QStringList names;
    for (QPushButton* button : rig.dialog->settingsWidget()->pageButtons()) {
        names.append(button->objectName() + "=" + button->styleSheet());
    }
    return names;
}
} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies rows for the slot of the same name without the suffix, which then runs once per row.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

    // The configuration the dedicated-IP entry dialog reads.
    QTemporaryDir m_config;

    // The qualified call is needed because this member hides the namespace function of the same
    // name; unqualified, the lookup would stop at this two-argument member.
    HalvorenServerSite dedicatedSite(const QString& name, const QString& address)
    {
        return ServerSitesPages::dedicatedSite(m_config.path(), QStringLiteral("DEU"), name, address);
    }

private slots:
    // Runs once before the tests. If writing the configuration fails here, Qt Test runs none of
    // the test functions, since the dedicated-IP dialog would have nothing to read.
    void initTestCase()
    {
        QVERIFY(writeConfiguration(m_config.path()));
    }

    // Runs before each test function and again before each data row, so rows do not see what an
    // earlier row saved. The configuration path is stored after the clearing, which would
    // otherwise remove it.
    void init()
    {
        TestSupport::clearSettings();
        QSettings().setValue("config/configDir", m_config.path());
    }

    // Checks a freshly built dialog over an empty store: its size, page order, first highlight and
    // permanently hidden widgets.
    void formAndPages()
    {
        Rig rig;
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(rig.dialog->size(), QSize(1200, 500));
        QCOMPARE(rig.dialog->minimumSize(), QSize(400, 200));
        QVERIFY(rig.dialog->isModal());
        QVERIFY(!rig.dialog->styleSheet().isEmpty());
        QVERIFY(!rig.dialog->settingsWidget()->styleSheet().isEmpty());
        QStringList pages;
        for (int i = 0; i < rig.stack()->count(); ++i) {
            pages.append(rig.stack()->widget(i)->objectName());
        }
        // These positions are the page numbers used elsewhere as bare integers: 0 is general, 2
        // network, 5 serverSites and 6 account. Moving a page changes the meaning of a stored
        // index.
        QCOMPARE(pages, (QStringList{"general", "utilities", "network", "firewall", "vpn", "serverSites", "account"}));
        QCOMPARE(rig.stack()->currentIndex(), 0);
        QCOMPARE(highlighted(rig).first(), QStringLiteral("generalWidgetButton=background-color: darkgrey"));
        // Seven pages with one highlighted leave six transparent buttons.
        QCOMPARE(highlighted(rig).filter(QStringLiteral("=background-color: transparent")).size(), 6);
        // Never shown.
        for (const char* hidden : {"tuntap_widget", "minimizeToTray_widget", "dpiScaling", "preventWebRtcLeak"}) {
            // Uses isHidden() because the dialog has not been shown: isVisible() would be false
            // for all its children, while isHidden() singles out those hidden on purpose.
            QVERIFY2(rig.child<QWidget>(hidden)->isHidden(), hidden);
        }
        QVERIFY(!rig.child<QWidget>("autostart")->isHidden());
        QCOMPARE(rig.child<QCheckBox>("firewallBlocking")->text(), QStringLiteral("Block traffic outside the VPN"));
    }

    // Builds the dialog by hand because Rig always brings an OS layer that supports autostart.
    // Here the plain neutral layer is used and automatic log-in is switched off, and both check
    // boxes must disappear.
    void hiddenOptions()
    {
        NeutralOsAbstraction os;
        RecordingBackend backend;
        SettingsDialog dialog(nullptr, os, backend, false, false);
        QVERIFY(dialog.findChild<QWidget*>("autostart")->isHidden());
        QVERIFY(dialog.findChild<QWidget*>("autoLogin")->isHidden());
    }

    // The stored page opens, highlighted; a page button moves the
    // highlight.
    void pageIndexAndHighlight_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("account") << 6 << 6;
        QTest::newRow("servers") << 5 << 5;
        // Nine lies outside the valid range 0 to 6, so the dialog falls back to the first page.
        QTest::newRow("not a page") << 9 << 0;
    }
    void pageIndexAndHighlight()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        // Has to be stored before the Rig exists, because the start page is chosen while the
        // dialog is built.
        GuiSettings().setSettingsDialogCurrentTabIndex(stored);
        Rig rig;
        QCOMPARE(rig.stack()->currentIndex(), shown);
        const QList<QPushButton*> buttons = rig.dialog->settingsWidget()->pageButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            // Exactly one button may be dark. For the row that stores 9, shown is 0, so button 0
            // is dark and buttons 1 to 6 are transparent.
            QCOMPARE(buttons.at(i)->styleSheet(), i == shown ? QStringLiteral("background-color: darkgrey")
                                                             : QStringLiteral("background-color: transparent"));
        }
        // No row starts on page 3, so this click is a real page change in all three rows.
        buttons.at(3)->click();
        QCOMPARE(rig.stack()->currentIndex(), 3);
        QCOMPARE(buttons.at(3)->styleSheet(), QStringLiteral("background-color: darkgrey"));
    }

    void saveWithoutChanges()
    {
        Rig rig;
        rig.child<QPushButton>("networkWidgetButton")->click();
        rig.save();
        QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        // The network page has index 2. Saving records the page that was open even though no
        // option was changed.
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 2);
        QCOMPARE(rig.updateServerListCalls(), 0);
        QVERIFY(!rig.dialog->updateGui());
        // The log-in item is written on every save.
        QCOMPARE(rig.os.calls.count("disableAutostart"), 1);
    }

    // Cancel still records the open page, index 6, but drops the ticked option.
    void cancelStoresPageOnly()
    {
        Rig rig;
        rig.child<QPushButton>("accountWidgetButton")->click();
        rig.child<QCheckBox>("autoConnect")->setChecked(true);
        rig.cancel();
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 6);
        QVERIFY(!BackendSettings().autoConnectOnStartup());
        // Saving always calls either the enable or the disable step of the log-in item, so the
        // missing disable call shows that the save path was not taken.
        QVERIFY(!rig.os.calls.contains("disableAutostart"));
    }

    // Escape rejects without the cancel step: the page is not stored.
    void escapeStoresNothing()
    {
        Rig rig;
        rig.child<QPushButton>("vpnWidgetButton")->click();
        rig.dialog->show();
        QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
        // The VPN page has index 4. Reading 0, the value for an empty store, shows that the page
        // change was not recorded.
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 0);
    }

    void restoreDefaults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("ok") << "ok" << true;
        QTest::newRow("cancel") << "cancel" << false;
        // Closing the box from its window frame must count as a refusal, the same as Cancel.
        QTest::newRow("closed") << "close" << false;
    }
    void restoreDefaults()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        // A value that differs from the default is needed here, otherwise a cleared store and an
        // untouched one would look alike.
        BackendSettings().setAutoConnectOnStartup(true);
        Rig rig;
        QVERIFY(rig.child<QCheckBox>("autoConnect")->isChecked());
        ModalDialogAnswerer answerer;
        if (answer == "ok") {
            answerer.press(QMessageBox::Ok);
        } else if (answer == "cancel") {
            answerer.press(QMessageBox::Cancel);
        } else {
            answerer.closeFromFrame();
        }
        // The box opens inside this click, so by the time the click returns it has been answered
        // and, for "ok", the pages have been reloaded from the cleared store.
        rig.buttons()->button(QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Resetting settings to default!"));
        QCOMPARE(answerer.seen().first().informativeText, QStringLiteral("Are you sure?"));
        QCOMPARE(answerer.seen().first().windowTitle, QStringLiteral("Warning"));
        // After OK the check box shows the default, unticked; after a refusal it keeps the stored
        // tick.
        QCOMPARE(rig.child<QCheckBox>("autoConnect")->isChecked(), !cleared);
        // The store stays cleared even when the dialog is cancelled.
        rig.cancel();
        QCOMPARE(BackendSettings().autoConnectOnStartup(), !cleared);
    }

    // updateGui() tells the caller whether the main window has to be rebuilt. It must be true when
    // the saved theme or accessibility differs from what the dialog started with.
    void themeChangeRebuildsTheWindow()
    {
        Rig rig;
        auto* themes = rig.child<QComboBox>("themeOptionBox");
        QCOMPARE(themes->count(), 2);
        // Modern by default.
        QCOMPARE(themes->currentText(), QStringLiteral("Modern"));
        // Items are selected by text, so the test does not depend on their order in the box.
        themes->setCurrentIndex(themes->findText("Classic"));
        rig.save();
        QVERIFY(rig.dialog->updateGui());
        QCOMPARE(GuiSettings().showTheme(), GuiSettings::CLASSIC_THEME);

        // Accessibility switched on: a rebuild too.
        Rig accessible;
        // The first Rig has already saved Classic and this one leaves the theme alone, so
        // accessibility by itself must cause the rebuild.
        accessible.child<QCheckBox>("accessibility")->setChecked(true);
        accessible.save();
        QVERIFY(accessible.dialog->updateGui());

        // Both switched back: nothing to rebuild.
        GuiSettings settings;
        // The two earlier dialogs saved Classic and accessibility on. Both are put back so that
        // the next dialog starts from Modern without accessibility.
        settings.setAccessibility(false);
        settings.setTheme(GuiSettings::MODERN_THEME);
        Rig back;
        auto* again = back.child<QComboBox>("themeOptionBox");
        // Each option is changed and then returned to its starting value. The result depends on
        // the difference at Save and not on how many times a widget was touched.
        again->setCurrentIndex(again->findText("Classic"));
        again->setCurrentIndex(again->findText("Modern"));
        back.child<QCheckBox>("accessibility")->setChecked(true);
        back.child<QCheckBox>("accessibility")->setChecked(false);
        back.save();
        QVERIFY(!back.dialog->updateGui());
    }

    void accessibilityGreysTheThemeChoice()
    {
        Rig rig;
        auto* accessibility = rig.child<QCheckBox>("accessibility");
        // With accessibility on, the theme has no choice to offer, so the box is disabled and its
        // label goes grey; unticking brings the box back.
        accessibility->setChecked(true);
        QVERIFY(!rig.child<QComboBox>("themeOptionBox")->isEnabled());
        QCOMPARE(rig.child<QLabel>("qmlThemeOption")->styleSheet(), QStringLiteral("QLabel { color : grey; }"));
        accessibility->setChecked(false);
        QVERIFY(rig.child<QComboBox>("themeOptionBox")->isEnabled());
    }

    void trayOptions()
    {
        Rig rig;
        auto* tray = rig.child<QCheckBox>("enableTrayIcon");
        auto* notifications = rig.child<QCheckBox>("displayNotifications");
        auto* disconnect = rig.child<QCheckBox>("disconnectNotification");
        // The tray icon is the parent of all the options named in the loop, so switching it off
        // must disable the seven of them together.
        tray->setChecked(false);
        for (const char* name : {"startMinimized", "minimizeOnConnect", "closeToTray", "minimizeToTray",
                                 "displayNotifications", "disconnectNotification", "trayIconTheme"}) {
            QVERIFY2(!rig.child<QWidget>(name)->isEnabled(), name);
        }
        QCOMPARE(rig.child<QLabel>("trayThemeOption")->styleSheet(), QStringLiteral("QLabel { color : grey; }"));
        // setChecked() works on a disabled box too. The tick is removed while the tray is off, to
        // set up the nested case that follows.
        notifications->setChecked(false);
        tray->setChecked(true);
        QVERIFY(notifications->isEnabled());
        // Two levels of dependency: switching the tray on enables the notifications box, but the
        // disconnect option also needs notifications ticked and so remains disabled.
        QVERIFY(!disconnect->isEnabled());
        notifications->setChecked(true);
        QVERIFY(disconnect->isEnabled());
        // The tray theme box: "Classic" then "Modern", each with its value.
        auto* themes = rig.child<QComboBox>("trayIconTheme");
        QCOMPARE(themes->itemText(0), QStringLiteral("Classic"));
        QCOMPARE(themes->itemData(1).value<GuiTrayPreference>().getTrayTheme(), GuiSettings::MODERN_TRAY_THEME);
    }

    void killSwitchLocksNetworkOptions()
    {
        // Both options are stored as off so that the effect of the lock shows: seamless reconnect
        // appears ticked although the store says otherwise.
        BackendSettings().setSeamlessReconnect(false);
        BackendSettings().setPreventIPv6Leak(false);
        // The argument is globalRoute, which puts the dialog into the state where the kill switch
        // is active.
        Rig rig(true);
        auto* seamless = rig.child<QCheckBox>("seamlessReconnect");
        auto* ipv6 = rig.child<QCheckBox>("preventIPv6Leak");
        QVERIFY(seamless->isChecked());
        QVERIFY(!seamless->isEnabled());
        QCOMPARE(seamless->text(), QStringLiteral("Seamless reconnect (cannot be changed if \"Kill Switch\" is active)"));
        QVERIFY(!ipv6->isEnabled());
        QCOMPARE(ipv6->text(), QStringLiteral("Prevent IPv6 leak (cannot be changed if \"Kill Switch\" is active)"));
        // The kill switch box itself must remain usable, or the user could not leave the locked
        // state from this page.
        QVERIFY(rig.child<QCheckBox>("blockInternetWhenNotConnected")->isEnabled());
        rig.save();
        // The forced tick is saved like any other, so the stored value goes from false to true
        // without the user touching the box.
        QVERIFY(BackendSettings().seamlessReconnect());
    }

    // Unticking an option disables the one under it without changing its
    // tick, which is saved as it stands.
    void dependentOptionsKeepTheirTick()
    {
        BackendSettings().setBlockInternetWhenNotConnected(true);
        Rig rig;
        auto* seamless = rig.child<QCheckBox>("seamlessReconnect");
        auto* killSwitch = rig.child<QCheckBox>("blockInternetWhenNotConnected");
        QVERIFY(seamless->isChecked());
        // Seamless reconnect is the parent of the kill switch option. click() is used as a user
        // would, flipping the tick from on to off.
        seamless->click();
        QVERIFY(!killSwitch->isEnabled());
        QVERIFY(killSwitch->isChecked());
        auto* firewall = rig.child<QCheckBox>("firewallBlocking");
        auto* lan = rig.child<QCheckBox>("lanBypass");
        QVERIFY(firewall->isChecked() && lan->isChecked());
        firewall->click();
        QVERIFY(!lan->isEnabled());
        QVERIFY(lan->isChecked());
        rig.save();
        // The kill switch tick is still stored as on while seamless reconnect is stored as off, so
        // ticking the parent again later brings back the earlier choice.
        QVERIFY(BackendSettings().isBlockInternetWhenNotConnectedSetInPreference());
        QVERIFY(!BackendSettings().seamlessReconnect());
        QVERIFY(!BackendSettings().isFirewallBlocking());
        QVERIFY(BackendSettings().isLanBypass());
    }

    void autostartWrittenOnSave()
    {
        Rig rig;
        rig.child<QCheckBox>("autostart")->setChecked(true);
        rig.save();
        QCOMPARE(rig.os.calls.count("enableAutostart"), 1);
        QVERIFY(!rig.os.calls.contains("disableAutostart"));
        // This Rig has its own OS layer, which starts with autostart off; nothing carries over
        // from the first one.
        Rig again;
        again.os.autostart = true;
        // The flag was set after the dialog had been built, so the pages must be loaded again
        // before the box can show it.
        again.dialog->settingsWidget()->loadSettings();
        QVERIFY(again.child<QCheckBox>("autostart")->isChecked());
    }

    void forgetCredentials_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("forgotten");
        QTest::newRow("ok") << int(QMessageBox::Ok) << true;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false;
    }
    void forgetCredentials()
    {
        QFETCH(int, answer);
        QFETCH(bool, forgotten);
        // Credentials have to exist before the dialog is built, because the button starts enabled
        // on account of them.
        BackendSettings().rememberCredentials("someone", "secret");
        Rig rig;
        auto* forget = rig.child<QPushButton>("forgetCredentials");
        QVERIFY(forget->isEnabled());
        ModalDialogAnswerer answerer;
        // The row holds the button as an int, so it is converted back to the enum that the
        // answerer takes.
        answerer.press(QMessageBox::StandardButton(answer));
        forget->click();
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Deleting username and password!"));
        QCOMPARE(BackendSettings().remembersCredentials(), !forgotten);
        // Once the credentials are gone there is nothing left to forget and the button is
        // disabled. After Cancel both the credentials and the button stay as they were.
        QCOMPARE(forget->isEnabled(), !forgotten);
    }

    // Names go to killall: options, paths and control characters are
    // refused when typed and when read back from the store.
    void appKillNames()
    {
        // Three of the five stored names are refused: "-9" starts like an option, "/bin/sh"
        // contains a slash and "bad\nname" contains a control character. Safari and Mail remain,
        // hence the count of 2.
        BackendSettings().setProcessKillList({"Safari", "-9", "/bin/sh", "bad\nname", "Mail"});
        Rig rig;
        auto* list = rig.child<QListWidget>("processesToKillByNameList");
        QCOMPARE(list->count(), 2);
        auto* name = rig.child<QLineEdit>("nameOfProcessToAdd");
        auto* add = rig.child<QPushButton>("addProcessToKillList");
        // A name already on the list cannot be added again. The comparison is case-sensitive:
        // "Mail" is a duplicate, while "mail" counts as a new name.
        name->setText("Mail");
        QVERIFY(!add->isEnabled());
        name->setText("mail");
        QVERIFY(add->isEnabled());
        name->setText("-r");
        QVERIFY(!add->isEnabled());
        name->setText("a/b");
        QVERIFY(!add->isEnabled());
        name->setText("   ");
        QVERIFY(!add->isEnabled());
        // Surrounding blanks are trimmed, so this is stored as "Notes", while the entry of blanks
        // alone above trims to nothing and is refused.
        name->setText("  Notes ");
        QVERIFY(add->isEnabled());
        add->click();
        QVERIFY(name->text().isEmpty());
        // Adding a name also ticks the option that makes the list take effect, and clears the edit
        // for the next name.
        QVERIFY(rig.child<QCheckBox>("doTerminateProcessesOnDisconnect")->isChecked());
        QCOMPARE(list->count(), 3);
        // The kill test works on the selected entry, so it stays disabled until something is
        // selected.
        QVERIFY(!rig.child<QPushButton>("testKillAll")->isEnabled());
        list->findItems("Mail", Qt::MatchExactly).first()->setSelected(true);
        QVERIFY(rig.child<QPushButton>("removeSelectedProcessFromKillList")->isEnabled());
        QVERIFY(rig.child<QPushButton>("testKillAll")->isEnabled());
        rig.child<QPushButton>("removeSelectedProcessFromKillList")->click();
        rig.save();
        // Mail was removed, and the saved list is in alphabetical order: Notes comes before Safari
        // although it was added last.
        QCOMPARE(BackendSettings().processKillList(), (QStringList{"Notes", "Safari"}));
        QCOMPARE(AppKillSettingsController::selectProcessTitle(), QStringLiteral("APPLICATION_NAME/ Select Process"));
    }

    void clearScriptsThenCancel()
    {
        BackendSettings settings;
        settings.setExecuteExternalScripts(true);
        settings.setPathToBeforeConnectScript("/opt/before.sh");
        Rig rig;
        QCOMPARE(rig.child<QLineEdit>("pathToBeforeConnectScript")->text(), QStringLiteral("/opt/before.sh"));
        // Clearing changes the form only: the path and the tick disappear from the widgets, while
        // the store keeps its path until Save.
        rig.child<QPushButton>("clearScript")->click();
        QVERIFY(!rig.child<QCheckBox>("doExecuteExternalScripts")->isChecked());
        QVERIFY(rig.child<QLineEdit>("pathToBeforeConnectScript")->text().isEmpty());
        rig.cancel();
        // Read through a new settings object after Cancel, the original path is still there.
        QCOMPARE(BackendSettings().pathToBeforeConnectScript(), QStringLiteral("/opt/before.sh"));
    }

    void accountLabels_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("warning");
        QTest::newRow("past") << -1 << true;
        // Six and seven days are the two sides of the limit: the warning shows for six days or
        // fewer, dates in the past included, and is hidden from seven on.
        QTest::newRow("six days") << 6 << true;
        QTest::newRow("seven days") << 7 << false;
    }
    void accountLabels()
    {
        QFETCH(int, daysAhead);
        QFETCH(bool, warning);
        BackendSettings settings;
        settings.rememberCredentials("someone", "secret");
        // The due date is computed from today so that each row keeps its distance from the limit
        // whatever day the test runs.
        const QDate due = QDate::currentDate().addDays(daysAhead);
        settings.setNextDueDate(due);
        Rig rig;
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(), QStringLiteral("You are logged in."));
        QCOMPARE(rig.child<QPushButton>("loginLogoutButton")->text(), QStringLiteral("Logout"));
        QCOMPARE(rig.child<QLineEdit>("nextDueDateEdit")->text(), due.toString("yyyy-MM-dd"));
        QVERIFY(rig.child<QLineEdit>("nextDueDateEdit")->isReadOnly());
        // The label is tested for being hidden because the dialog is not shown here, so its
        // visibility would be false in all the rows.
        QCOMPARE(!rig.child<QLabel>("nextDueDateWarningLabel")->isHidden(), warning);
    }

    void loginWhileLoggedOut()
    {
        Rig rig;
        auto* button = rig.child<QPushButton>("loginLogoutButton");
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(), QStringLiteral("You are logged out."));
        // With no credentials and no due date stored, the field shows a placeholder in place of a
        // date.
        QCOMPARE(rig.child<QLineEdit>("nextDueDateEdit")->text(), QStringLiteral("N/A"));
        button->click();
        // The dialog does not log in by itself: it hands the request to the back end, tells the
        // user where to continue, and disables the button so the request cannot be repeated from
        // here.
        QCOMPARE(rig.backend.operations(), QStringList{"loginRequested"});
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(),
                 QStringLiteral("Login requested. Please login in main window..."));
        QVERIFY(!button->isEnabled());
    }

    void logOption_data()
    {
        // An empty choice leaves the combo box alone, and an empty answer means that no message
        // box is expected for the row.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("warningAfter");
        // A stored standard error handler is not offered in the box. It appears as None, and
        // saving then writes None in its place.
        QTest::newRow("standard error reads as None") << "StdErr" << "" << "" << "None" << true;
        QTest::newRow("file, No") << "None" << "File" << "no" << "None" << true;
        QTest::newRow("file, Yes and don't ask") << "None" << "File" << "tick" << "File" << false;
        QTest::newRow("file, closed") << "None" << "File" << "close" << "None" << true;
    }
    void logOption()
    {
        QFETCH(QString, stored);
        QFETCH(QString, choice);
        QFETCH(QString, answer);
        QFETCH(QString, saved);
        QFETCH(bool, warningAfter);
        // The standard error handler is taken from its own factory function; the other stored
        // names are looked up with fromString.
        GuiSettings().setLogHandlerOption(stored == "StdErr" ? *LogHandlerOption::StdErrHandler()
                                                             : *LogHandlerOption::fromString(stored));
        Rig rig;
        auto* options = rig.child<QComboBox>("logOptionComboBox");
        QCOMPARE(options->count(), 2);
        QCOMPARE(options->currentText(), QStringLiteral("None"));
        QVERIFY(!rig.child<QPushButton>("showLogButton")->isEnabled());
        if (!choice.isEmpty()) {
            options->setCurrentIndex(options->findText(choice));
        }
        // The warning is raised by Save and not by picking "File", so the answer can be queued
        // after the choice has been made.
        ModalDialogAnswerer answerer;
        if (answer == "no") {
            answerer.press(QMessageBox::No);
        } else if (answer == "tick") {
            answerer.tickAndPress(true, QMessageBox::Yes);
        } else if (answer == "close") {
            answerer.closeFromFrame();
        }
        rig.save();
        // Refusing or closing the warning stores None, so logging to a file starts only after an
        // explicit Yes.
        QCOMPARE(GuiSettings().getLogHandlerOption().getName(), saved);
        // The warning is switched off for later only in the row that ticks the check box; the
        // other rows leave it on.
        QCOMPARE(GuiSettings().getShowLogToFileWarning(), warningAfter);
        // The rows without an answer raise no box, and calling first() on an empty list is not
        // allowed.
        if (!answer.isEmpty()) {
            QCOMPARE(answerer.seen().first().checkBoxText, QStringLiteral("Don't ask me again"));
            QCOMPARE(answerer.seen().first().windowTitle, QStringLiteral("Warning"));
        }
    }

    void logFolder()
    {
        Rig rig;
        QVERIFY(rig.child<QLineEdit>("logFolderPathLineEdit")->text().endsWith("/logs"));
        // With the log folder at 0 B there is nothing to clean, so the button is disabled.
        QVERIFY(!rig.child<QPushButton>("cleanLogFolderButton")->isEnabled());
        QCOMPARE(rig.child<QLabel>("logFolderSizeBytes")->text(), QStringLiteral("0 B"));
    }

    // Save runs the pages in a fixed order: a box asked by the first page
    // sees none of the later pages stored, the debug page's box (the last
    // page) sees every other page stored, with the staged default server,
    // but neither the page index nor the server-list request.
    void saveOrder()
    {
        // Stored as 1.2 so that choosing 1.3 in the dialog is a change that the snapshots can
        // detect.
        BackendSettings().setTlsMinimumVersion(BackendSettings::TLS_1_2);
        Rig rig;
        // The dialog asks the OS layer about this when it saves, so setting it after construction
        // is early enough.
        rig.os.askBeforeAutostart = true;
        rig.child<QCheckBox>("autostart")->setChecked(true);
        // The box is set to the opposite of the stored value, so the two match only once the
        // network page has been saved.
        rig.child<QCheckBox>("refreshDNSCache")->setChecked(!BackendSettings().getRefreshDNSCache());
        auto* tls = rig.child<QComboBox>("tlsMinimumVersionComboBox");
        tls->setCurrentIndex(tls->findText("1.3"));
        ModalDialogAnswerer answerer;
        fillDedicated(answerer, QStringLiteral("198.51.100.4"), true);
        rig.child<QPushButton>("serverSitesDedicatedIpAdd")->click();
        QCOMPARE(answerer.seen().size(), 1);
        // The entry was accepted as the new default, yet nothing has been written: the default is
        // staged in the dialog.
        QCOMPARE(storedDefault(), NOT_STORED);
        auto* options = rig.child<QComboBox>("logOptionComboBox");
        options->setCurrentIndex(options->findText("File"));
        // Opens page 5, which gives the page index a value that differs from the 0 found in both
        // snapshots.
        rig.child<QPushButton>("serversWidgetButton")->click();

        QStringList atFirst;
        QStringList atLast;
        // Appends six strings: "tls" and "dns" when those choices have been stored and empty text
        // otherwise, then the number of stored dedicated entries, the stored default, the back-end
        // calls so far and the stored page index.
        const auto snapshot = [&rig](QStringList& into) {
            BackendSettings settings;
            into << (settings.getTlsMinimumVersion() == BackendSettings::TLS_1_3 ? "tls" : "")
                 << (settings.getRefreshDNSCache() == rig.child<QCheckBox>("refreshDNSCache")->isChecked() ? "dns" : "")
                 << QString::number(settings.serverSitesWithDedicatedIp().size()) << storedDefault()
                 << rig.backend.operations().join(",") << QString::number(GuiSettings().settingsDialogCurrentTabIndex());
        };
        // Capturing by reference is fine here because the answers run inside rig.save() below,
        // while these locals still exist.
        answerer.act(QStringLiteral("autostart question"), [&](QWidget* box) {
            snapshot(atFirst);
            // No declines the log-in item but does not stop the save; the later pages are still
            // stored, as the second snapshot shows.
            static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
        });
        answerer.act(QStringLiteral("log file warning"), [&](QWidget* box) {
            snapshot(atLast);
            static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
        });
        rig.save();
        // Three boxes in all: the dedicated entry dialog before Save, then the autostart question
        // and the log file warning during it.
        QCOMPARE(answerer.seen().size(), 3);
        QCOMPARE(answerer.unexpectedCount(), 0);
        // value(0) yields an empty entry if nothing was saved, so a failure shows up in the next
        // check and not as an access outside the list.
        const QString dedicatedId = BackendSettings().serverSitesWithDedicatedIp().value(0).getId();
        QVERIFY(dedicatedId.endsWith("-198.51.100.4"));
        QCOMPARE(atFirst, (QStringList{"", "", "0", NOT_STORED, "", "0"}));
        // At the last page the driver change has already been sent but updateServerList has not,
        // and the page index is still 0. Both follow once the box is answered.
        QCOMPARE(atLast, (QStringList{"tls", "dns", "1", dedicatedId, "changeTapTunDriver", "0"}));
        QCOMPARE(rig.backend.operations(), (QStringList{"changeTapTunDriver", "updateServerList"}));
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 5);
        QVERIFY(rig.dialog->isDefaultServerChanged());
    }

    // The back end gets a new server list after an edit of either list,
    // even one that changed nothing, and after a new proxy kind; a new
    // custom proxy address alone does not ask for one.
    void updateServerListOnlyAfterListEditOrProxyKind_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("requests");
        QTest::newRow("nothing") << "nothing" << 0;
        QTest::newRow("custom address only") << "address" << 0;
        QTest::newRow("stealth proxy") << "stealth" << 1;
        QTest::newRow("direct again") << "direct" << 1;
        QTest::newRow("dedicated add cancelled") << "add cancelled" << 1;
        QTest::newRow("dedicated configure") << "configure" << 1;
        QTest::newRow("dedicated remove") << "remove" << 1;
        QTest::newRow("personal remove") << "personal remove" << 1;
    }
    void updateServerListOnlyAfterListEditOrProxyKind()
    {
        QFETCH(QString, action);
        QFETCH(int, requests);
        {
            // The starting point has a custom proxy and one entry in each list, so that every
            // action has something to change or remove.
            BackendSettings settings;
            settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
            settings.setProxyAddress(QStringLiteral("192.0.2.1"));
            settings.setServerSitesWithDedicatedIp({dedicatedSite("Mine", "198.51.100.4")});
            settings.setServerSitesWithWireGuardConfigFile({wireGuard("NLD", "Own", "203.0.113.20")});
        }
        Rig rig;
        auto* dedicated = rig.child<QListWidget>("serverSitesDedicatedIpList");
        auto* personal = rig.child<QListWidget>("serverSitesPersonalRemoteVpnList");
        QCOMPARE(dedicated->count(), 1);
        QCOMPARE(personal->count(), 1);
        ModalDialogAnswerer answerer;
        if (action == "address") {
            // The proxy kind stays custom and only its address differs, which is why this row
            // expects no request.
            rig.child<IpAddressEdit>("proxyAddress")->setText(QStringLiteral("192.0.2.2"));
        } else if (action == "stealth") {
            rig.child<QRadioButton>("proxySettingsStealth")->setChecked(true);
        } else if (action == "direct") {
            rig.child<QRadioButton>("proxySettingsDirect")->setChecked(true);
        } else if (action == "add cancelled") {
            fillDedicated(answerer, QString(), false);
            rig.child<QPushButton>("serverSitesDedicatedIpAdd")->click();
        } else if (action == "configure") {
            // Configure and Remove act on the selected entry, so the selection comes before the
            // click.
            dedicated->item(0)->setSelected(true);
            // OK is pressed with nothing edited. Opening the entry and accepting it counts as an
            // edit of the list, so one request is still expected.
            answerer.act(QStringLiteral("unchanged"),
                         [](QWidget* dialog) { field<QPushButton>(dialog, "okButton")->click(); });
            rig.child<QPushButton>("serverSitesDedicatedIpModify")->click();
        } else if (action == "remove") {
            dedicated->item(0)->setSelected(true);
            rig.child<QPushButton>("serverSitesDedicatedIpRemove")->click();
            QCOMPARE(dedicated->count(), 0);
        } else if (action == "personal remove") {
            personal->item(0)->setSelected(true);
            rig.child<QPushButton>("serverSitesPersonalRemoteVpnRemove")->click();
            QCOMPARE(personal->count(), 0);
        }
        rig.save();
        QCOMPARE(answerer.unexpectedCount(), 0);
        // No answer may be left over: this proves that the entry dialog opened in the rows that
        // queued one.
        QCOMPARE(answerer.pendingAnswers(), 0);
        QCOMPARE(rig.updateServerListCalls(), requests);
        // None of these actions stages a default, and no default was stored that a removal could
        // affect.
        QVERIFY(!rig.dialog->isDefaultServerChanged());
    }

    // "Set as default" is held until Save: Save writes it, Cancel and
    // Restore Defaults drop it. Cancel also forgets that the default
    // changed; Restore Defaults does not.
    void stagedDefaultServer_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("changedAfter");
        QTest::newRow("save") << "save" << true << true;
        QTest::newRow("cancel") << "cancel" << false << false;
        // Restoring drops the staged server, so the save that follows does not write it, but the
        // flag still reports a change.
        QTest::newRow("restore defaults, then save") << "restore" << false << true;
    }
    void stagedDefaultServer()
    {
        QFETCH(QString, then);
        QFETCH(bool, written);
        QFETCH(bool, changedAfter);
        // With an earlier default in the store, a staged value that has not been written can be
        // told from one that has.
        GuiSettings().setDefaultServerSiteConnectionParameters(QStringLiteral("USA-Dallas"));
        BackendSettings().setServerSitesWithWireGuardConfigFile({wireGuard("NLD", "Own", "203.0.113.20")});
        Rig rig;
        // The new address may not be one of the listed ones.
        QCOMPARE(rig.dialog->settingsWidget()->getAlreadyExistingIps(), QList<QString>{"203.0.113.20"});
        ModalDialogAnswerer answerer;
        bool refused = false;
        // The result is kept in a local and checked outside, because QVERIFY in the lambda would
        // leave only the lambda and not the test.
        answerer.act(QStringLiteral("address in use"), [&refused](QWidget* dialog) {
            field<QLineEdit>(dialog, "serverSitesDedicatedIpAddress")->setText(QStringLiteral("203.0.113.20"));
            // The typed address belongs to the personal server, so OK is disabled; addresses must
            // be unique across both lists.
            refused = !field<QPushButton>(dialog, "okButton")->isEnabled();
            field<QPushButton>(dialog, "cancelButton")->click();
        });
        rig.child<QPushButton>("serverSitesDedicatedIpAdd")->click();
        QVERIFY(refused);
        QCOMPARE(rig.child<QListWidget>("serverSitesDedicatedIpList")->count(), 0);
        QVERIFY(!rig.dialog->isDefaultServerChanged());

        fillDedicated(answerer, QStringLiteral("198.51.100.4"), true);
        rig.child<QPushButton>("serverSitesDedicatedIpAdd")->click();
        QVERIFY(rig.dialog->isDefaultServerChanged());
        // Another add that sets no default still opens its dialog and keeps
        // the flag.
        fillDedicated(answerer, QStringLiteral("198.51.100.5"), false);
        rig.child<QPushButton>("serverSitesDedicatedIpAdd")->click();
        QCOMPARE(answerer.pendingAnswers(), 0);
        QVERIFY(rig.dialog->isDefaultServerChanged());
        // Dedicated addresses come first, in the order they were added, followed by the personal
        // ones. Entries not yet saved count as well, so they cannot be entered twice.
        QCOMPARE(rig.dialog->settingsWidget()->getAlreadyExistingIps(),
                 (QList<QString>{"198.51.100.4", "198.51.100.5", "203.0.113.20"}));
        // Two accepted dialogs later the old default is still stored, since the new one waits for
        // Save.
        QCOMPARE(storedDefault(), QStringLiteral("USA-Dallas"));

        if (then == "save") {
            rig.save();
        } else if (then == "cancel") {
            rig.cancel();
        } else {
            // Restore Defaults asks for confirmation first, so its answer is queued before the
            // click.
            answerer.press(QMessageBox::Ok);
            rig.buttons()->button(QDialogButtonBox::RestoreDefaults)->click();
            // Every page shows the cleared store, the server lists too.
            QCOMPARE(rig.child<QListWidget>("serverSitesDedicatedIpList")->count(), 0);
            QCOMPARE(rig.child<QListWidget>("serverSitesPersonalRemoteVpnList")->count(), 0);
            rig.save();
        }
        QCOMPARE(answerer.unexpectedCount(), 0);
        QCOMPARE(rig.dialog->isDefaultServerChanged(), changedAfter);
        if (written) {
            QVERIFY(storedDefault().endsWith("-198.51.100.4"));
        } else {
            // The check rules out the staged server without naming a value, because the two cases
            // differ: Cancel keeps the old default, while Restore Defaults clears the store.
            QVERIFY(!storedDefault().endsWith("-198.51.100.4"));
        }
    }

    // Removing the default entry forgets the default only on Save.
    void removedDefaultServer_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("cancel") << false;
    }
    void removedDefaultServer()
    {
        QFETCH(bool, save);
        const WireGuardConfig own = wireGuard("NLD", "Own", "203.0.113.20");
        // The identifier is derived from the configuration in the same way as for a listed server,
        // so the stored default matches the entry in the personal list.
        const QString ownId = HalvorenServerSite::createFromWireguardConfig(own).getId();
        BackendSettings().setServerSitesWithWireGuardConfigFile({own});
        GuiSettings().setDefaultServerSiteConnectionParameters(ownId);
        Rig rig;
        auto* personal = rig.child<QListWidget>("serverSitesPersonalRemoteVpnList");
        personal->item(0)->setSelected(true);
        ModalDialogAnswerer answerer;
        // Removing the default server asks first; OK lets the removal from the list go ahead.
        answerer.press(QMessageBox::Ok);
        rig.child<QPushButton>("serverSitesPersonalRemoteVpnRemove")->click();
        QCOMPARE(answerer.seen().value(0).text, QStringLiteral("You are removing your default server!"));
        QCOMPARE(personal->count(), 0);
        // The entry has left the list on screen, but the stored default still names it until the
        // dialog is saved.
        QCOMPARE(storedDefault(), ownId);
        if (save) {
            rig.save();
            QCOMPARE(storedDefault(), NOT_STORED);
            QVERIFY(BackendSettings().serverSitesWithWireGuardConfigFile().isEmpty());
        } else {
            // After Cancel both the server and its role as the default are as they were, since the
            // removal took place in the form only.
            rig.cancel();
            QCOMPARE(storedDefault(), ownId);
            QCOMPARE(BackendSettings().serverSitesWithWireGuardConfigFile().size(), 1);
        }
    }

    // The DNS group as a user drives it: the static DNS choice enables the
    // action boxes, "Edit ..." opens the list dialog, "Set System DNS..."
    // reaches the back end, "Clean Cache" disables itself.
    void dnsGroup()
    {
        // Starting from the ad-blocking choice makes the action boxes begin disabled, so that
        // their being enabled later is visible.
        BackendSettings().setAdBlockingDnsPreferred(true);
        Rig rig;
        for (const char* hidden : {"blockOutsideDns", "dnsManagerLabel", "dnsManagerComboBox"}) {
            QVERIFY2(rig.child<QWidget>(hidden)->isHidden(), hidden);
        }
        auto* adBlock = rig.child<QRadioButton>("useAdBlockDns");
        auto* custom = rig.child<QRadioButton>("useCustomDns");
        auto* afterConnect = rig.child<QComboBox>("afterConnectDnsComboBox");
        QVERIFY(adBlock->isChecked());
        QVERIFY(!afterConnect->isEnabled());
        QCOMPARE(rig.child<QLabel>("afterConnectDnsLabel")->styleSheet(), QStringLiteral("QLabel { color : grey; }"));
        // Radio buttons of one group exclude each other, so this also deselects the ad-blocking
        // choice, which Save stores as no longer preferred.
        custom->setChecked(true);
        QVERIFY(afterConnect->isEnabled());
        QCOMPARE(rig.child<QLabel>("afterConnectDnsLabel")->styleSheet(), QStringLiteral("QLabel { color : white; }"));
        QVERIFY(afterConnect->count() > 1);
        // The last entry is chosen by position; the check above makes sure that it is not also the
        // first one.
        afterConnect->setCurrentIndex(afterConnect->count() - 1);
        const QString chosen = afterConnect->currentText();

        ModalDialogAnswerer answerer;
        answerer.act(QStringLiteral("dns list"), [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
        rig.child<QPushButton>("dnsListWidget")->click();
        QCOMPARE(answerer.seen().value(0).className, QStringLiteral("DnsListDialog"));
        QVERIFY(answerer.seen().value(0).hasParent);
        // The selection has to survive the list dialog, even though that dialog works on the
        // entries this box offers.
        QCOMPARE(afterConnect->currentText(), chosen);

        answerer.act(QStringLiteral("system dns"), [](QWidget* dialog) {
            auto* servers = field<QComboBox>(dialog, "nameServerComboBox");
            // Picks the last server so that the dialog has a selection when OK is clicked.
            servers->setCurrentIndex(servers->count() - 1);
            field<QPushButton>(dialog, "okButton")->click();
        });
        // Capturing starts just before the click, so the single matching message belongs to this
        // change.
        LogCapture log;
        rig.child<QPushButton>("setSystemDNSButton")->click();
        QCOMPARE(answerer.seen().value(1).className, QStringLiteral("SystemNameServerSettingDialog"));
        QCOMPARE(rig.backend.operations(), QStringList{"setSystemNameServers"});
        QCOMPARE(log.matching(QStringLiteral("System NameServer are changed")).size(), 1);

        auto* clean = rig.child<QPushButton>("cleanDNSCache");
        // Enabled by hand because a click on a disabled button does nothing, and the test is about
        // what happens after the click.
        clean->setEnabled(true);
        clean->click();
        QVERIFY(!clean->isEnabled());
        QCOMPARE(answerer.unexpectedCount(), 0);

        rig.save();
        QVERIFY(!BackendSettings().isAdBlockingDnsPreferred());
        QCOMPARE(BackendSettings().getDnsPreferenceActionAfterConnect().getDisplayName(), chosen);
    }

    // The VPN page as a user drives it: fixed items, the MTU choice and the
    // checks of typed values, the proxy address edit, and what Save writes.
    void vpnPage()
    {
        Rig rig;
        // Collects the item texts of a box in order, so that content and order are checked by one
        // comparison.
        const auto items = [](QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i) {
                texts << box->itemText(i);
            }
            return texts;
        };
        QCOMPARE(items(rig.child<QComboBox>("tlsMinimumVersionComboBox")), (QStringList{"1.3", "1.2", "1.0"}));
        QCOMPARE(items(rig.child<QComboBox>("windowsDriverOptionComboBox")), (QStringList{"Tap", "WinTun"}));
        // The driver box is hidden here, yet Save still sends changeTapTunDriver, as the last
        // check of this test shows.
        QVERIFY(rig.child<QWidget>("windowsDriverOptionComboBox")->isHidden());
        QVERIFY(!rig.child<QWidget>("wireGuardGroupBox")->isHidden());

        auto* mtu = rig.child<QComboBox>("mtuComboBox");
        auto* mtuEdit = rig.child<QLineEdit>("mtuLineEdit");
        // The value can be typed only with the "Custom" choice, so the edit is disabled until that
        // is selected.
        QVERIFY(!mtuEdit->isEnabled());
        mtu->setCurrentIndex(mtu->findText("Custom"));
        QVERIFY(mtuEdit->isEnabled());
        // A value out of range turns the text red but can still be typed: 1200 is too small for
        // this field and 1400 is accepted.
        mtuEdit->setText("1200");
        QCOMPARE(mtuEdit->styleSheet(), QStringLiteral("color : red"));
        mtuEdit->setText("1400");
        QCOMPARE(mtuEdit->styleSheet(), QStringLiteral("color : black"));
        auto* wireGuardMtu = rig.child<QLineEdit>("wireGuardMtuLineEdit");
        // An empty field counts as invalid as well. The WireGuard size has its own field, and 1280
        // is accepted there.
        wireGuardMtu->setText("");
        QCOMPARE(wireGuardMtu->styleSheet(), QStringLiteral("color : red"));
        wireGuardMtu->setText("1280");
        QCOMPARE(wireGuardMtu->styleSheet(), QStringLiteral("color : black"));

        rig.child<QRadioButton>("proxySettingsCustom")->setChecked(true);
        QVERIFY(rig.child<QWidget>("proxySettingsCustomValues")->isEnabled());
        auto* address = rig.child<IpAddressEdit>("proxyAddress");
        auto* warning = rig.child<QLabel>("proxyAddressCheck");
        address->setText("192.0.2");
        QVERIFY(!warning->isHidden());
        address->setText("192.0.2.7");
        QVERIFY(warning->isHidden());
        auto* port = rig.child<QLineEdit>("proxyPort");
        // Zero is not a usable port and is marked red, while 3128 is accepted.
        port->setText("0");
        QCOMPARE(port->styleSheet(), QStringLiteral("color : red"));
        port->setText("3128");
        QCOMPARE(port->styleSheet(), QStringLiteral("color : black"));

        rig.save();
        BackendSettings settings;
        QCOMPARE(settings.getMtuPreference()->displayName(), QStringLiteral("Custom"));
        QCOMPARE(settings.getMtuPreference()->getMtu(), 1400);
        QCOMPARE(settings.getWireGuardMTUSize(), 1280);
        QCOMPARE(int(settings.getProxySettings()), int(ServerSiteProperties::PROXY_CUSTOM));
        QCOMPARE(settings.getProxyAddress(), QStringLiteral("192.0.2.7"));
        QCOMPARE(settings.getProxyPort(), QStringLiteral("3128"));
        // The proxy went from its default to custom, which is a new kind, so a server-list request
        // follows the driver change.
        QCOMPARE(rig.backend.operations(), (QStringList{"changeTapTunDriver", "updateServerList"}));
    }

    // Pictures of every page in both themes.
    void shots()
    {
        // Skips the test unless pictures were requested, so a normal run does not open windows or
        // write images.
        if (!Shots::enabled()) {
            QSKIP("no pictures asked for");
        }
        {
            // Fills the lists and the proxy fields so that the pictures show pages with content.
            BackendSettings settings;
            settings.setServerSitesWithDedicatedIp({dedicatedSite("Office", "198.51.100.4")});
            settings.setServerSitesWithWireGuardConfigFile({wireGuard("NLD", "Home", "203.0.113.20")});
            settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
            settings.setProxyAddress(QStringLiteral("192.0.2.7"));
            settings.setProxyPort(QStringLiteral("3128"));
        }
        for (const GuiSettings::Theme theme : {GuiSettings::CLASSIC_THEME, GuiSettings::MODERN_THEME}) {
            // The theme is stored before the Rig is built, because the dialog picks up its style
            // during construction; hence a new Rig for each theme.
            GuiSettings().setTheme(theme);
            Rig rig;
            rig.dialog->show();
            // Waits until the window is really on screen, so the first picture is not taken of an
            // undrawn dialog.
            QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
            for (int page = 0; page < rig.stack()->count(); ++page) {
                // Clicking the page button switches the page and the highlight together; setting
                // the stack index directly would bypass the button.
                rig.dialog->settingsWidget()->pageButtons().at(page)->click();
                // Names combine theme and page, for example settings-classic-network, so no
                // picture overwrites another.
                Shots::save(rig.dialog.get(), QStringLiteral("settings-%1-%2")
                                                  .arg(theme == GuiSettings::CLASSIC_THEME ? "classic" : "modern")
                                                  .arg(rig.stack()->currentWidget()->objectName()));
            }
        }
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header; without it the meta-object code would be missing at link time.
HALVOREN_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
