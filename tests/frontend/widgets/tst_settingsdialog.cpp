#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/shots.h"
#include "frontend/controllers/appkillsettingscontroller.h"
#include "frontend/controllers/guipreference.h"
#include "frontend/widgets/settingsdialog.h"
#include "frontend/widgets/settingswidget.h"
#include "messaging/recorders.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"
#include "model/serversiteproperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

// The settings dialog over a recording back end: its pages and their
// highlight, Save, Cancel, closing and Restore Defaults, and the pages of
// the general, utilities, network, firewall and account groups as a user
// drives them.

namespace {

// An OS layer with a log-in item of its own.
class AutostartOs : public NeutralOsAbstraction
{
public:
    bool autostart = false;
    bool supportsAutostart() override { return true; }
    void enableAutostart() override
    {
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

struct Rig {
    AutostartOs os;
    RecordingBackend backend;
    std::unique_ptr<SettingsDialog> dialog;

    explicit Rig(bool globalRoute = false, bool autoLogin = true)
    {
        dialog = std::make_unique<SettingsDialog>(nullptr, os, backend, globalRoute, autoLogin);
    }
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
    void save() { buttons()->button(QDialogButtonBox::Save)->click(); }
    void cancel() { buttons()->button(QDialogButtonBox::Cancel)->click(); }
    int updateServerListCalls() const { return int(backend.operations().count("updateServerList")); }
};

QStringList highlighted(const Rig& rig)
{
    QStringList names;
    for (QPushButton* button : rig.dialog->settingsWidget()->pageButtons()) {
        names.append(button->objectName() + "=" + button->styleSheet());
    }
    return names;
}
} // namespace

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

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
        QCOMPARE(pages, (QStringList{"general", "utilities", "network", "firewall", "vpn", "serverSites", "account"}));
        QCOMPARE(rig.stack()->currentIndex(), 0);
        QCOMPARE(highlighted(rig).first(), QStringLiteral("generalWidgetButton=background-color: darkgrey"));
        QCOMPARE(highlighted(rig).filter(QStringLiteral("=background-color: transparent")).size(), 6);
        // Never shown.
        for (const char* hidden : {"tuntap_widget", "minimizeToTray_widget", "dpiScaling", "preventWebRtcLeak"}) {
            QVERIFY2(rig.child<QWidget>(hidden)->isHidden(), hidden);
        }
        QVERIFY(!rig.child<QWidget>("autostart")->isHidden());
        QCOMPARE(rig.child<QCheckBox>("firewallBlocking")->text(), QStringLiteral("Block traffic outside the VPN"));
    }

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
        QTest::newRow("not a page") << 9 << 0;
    }
    void pageIndexAndHighlight()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        GuiSettings().setSettingsDialogCurrentTabIndex(stored);
        Rig rig;
        QCOMPARE(rig.stack()->currentIndex(), shown);
        const QList<QPushButton*> buttons = rig.dialog->settingsWidget()->pageButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            QCOMPARE(buttons.at(i)->styleSheet(), i == shown ? QStringLiteral("background-color: darkgrey")
                                                             : QStringLiteral("background-color: transparent"));
        }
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
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 2);
        QCOMPARE(rig.updateServerListCalls(), 0);
        QVERIFY(!rig.dialog->updateGui());
        // The log-in item is written on every save.
        QCOMPARE(rig.os.calls.count("disableAutostart"), 1);
    }

    // A new proxy kind asks the back end for a new server list.
    void proxyKindChangeUpdatesServerList()
    {
        Rig rig;
        BackendSettings().setProxySettings(ServerSiteProperties::PROXY_STEALTH);
        rig.save();
        QCOMPARE(rig.updateServerListCalls(), 1);
    }

    void cancelStoresPageOnly()
    {
        Rig rig;
        rig.child<QPushButton>("accountWidgetButton")->click();
        rig.child<QCheckBox>("autoConnect")->setChecked(true);
        rig.cancel();
        QCOMPARE(rig.dialog->result(), int(QDialog::Rejected));
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 6);
        QVERIFY(!BackendSettings().autoConnectOnStartup());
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
        QCOMPARE(GuiSettings().settingsDialogCurrentTabIndex(), 0);
    }

    void restoreDefaults_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("ok") << "ok" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("closed") << "close" << false;
    }
    void restoreDefaults()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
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
        rig.buttons()->button(QDialogButtonBox::RestoreDefaults)->click();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Resetting settings to default!"));
        QCOMPARE(answerer.seen().first().informativeText, QStringLiteral("Are you sure?"));
        QCOMPARE(answerer.seen().first().windowTitle, QStringLiteral("Warning"));
        QCOMPARE(rig.child<QCheckBox>("autoConnect")->isChecked(), !cleared);
        // The store stays cleared even when the dialog is cancelled.
        rig.cancel();
        QCOMPARE(BackendSettings().autoConnectOnStartup(), !cleared);
    }

    void themeChangeRebuildsTheWindow()
    {
        Rig rig;
        auto* themes = rig.child<QComboBox>("themeOptionBox");
        QCOMPARE(themes->count(), 2);
        // Modern by default.
        QCOMPARE(themes->currentText(), QStringLiteral("Modern"));
        themes->setCurrentIndex(themes->findText("Classic"));
        rig.save();
        QVERIFY(rig.dialog->updateGui());
        QCOMPARE(GuiSettings().showTheme(), GuiSettings::CLASSIC_THEME);

        // Accessibility switched on: a rebuild too.
        Rig accessible;
        accessible.child<QCheckBox>("accessibility")->setChecked(true);
        accessible.save();
        QVERIFY(accessible.dialog->updateGui());

        // Both switched back: nothing to rebuild.
        GuiSettings settings;
        settings.setAccessibility(false);
        settings.setTheme(GuiSettings::MODERN_THEME);
        Rig back;
        auto* again = back.child<QComboBox>("themeOptionBox");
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
        tray->setChecked(false);
        for (const char* name : {"startMinimized", "minimizeOnConnect", "closeToTray", "minimizeToTray",
                                 "displayNotifications", "disconnectNotification", "trayIconTheme"}) {
            QVERIFY2(!rig.child<QWidget>(name)->isEnabled(), name);
        }
        QCOMPARE(rig.child<QLabel>("trayThemeOption")->styleSheet(), QStringLiteral("QLabel { color : grey; }"));
        notifications->setChecked(false);
        tray->setChecked(true);
        QVERIFY(notifications->isEnabled());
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
        BackendSettings().setSeamlessReconnect(false);
        BackendSettings().setPreventIPv6Leak(false);
        Rig rig(true);
        auto* seamless = rig.child<QCheckBox>("seamlessReconnect");
        auto* ipv6 = rig.child<QCheckBox>("preventIPv6Leak");
        QVERIFY(seamless->isChecked());
        QVERIFY(!seamless->isEnabled());
        QCOMPARE(seamless->text(), QStringLiteral("Seamless reconnect (cannot be changed if \"Kill Switch\" is active)"));
        QVERIFY(!ipv6->isEnabled());
        QCOMPARE(ipv6->text(), QStringLiteral("Prevent IPv6 leak (cannot be changed if \"Kill Switch\" is active)"));
        QVERIFY(rig.child<QCheckBox>("blockInternetWhenNotConnected")->isEnabled());
        rig.save();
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
        Rig again;
        again.os.autostart = true;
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
        BackendSettings().rememberCredentials("someone", "secret");
        Rig rig;
        auto* forget = rig.child<QPushButton>("forgetCredentials");
        QVERIFY(forget->isEnabled());
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::StandardButton(answer));
        forget->click();
        QCOMPARE(answerer.seen().first().text, QStringLiteral("Deleting username and password!"));
        QCOMPARE(BackendSettings().remembersCredentials(), !forgotten);
        QCOMPARE(forget->isEnabled(), !forgotten);
    }

    // Names go to killall: options, paths and control characters are
    // refused when typed and when read back from the store.
    void appKillNames()
    {
        BackendSettings().setProcessKillList({"Safari", "-9", "/bin/sh", "bad\nname", "Mail"});
        Rig rig;
        auto* list = rig.child<QListWidget>("processesToKillByNameList");
        QCOMPARE(list->count(), 2);
        auto* name = rig.child<QLineEdit>("nameOfProcessToAdd");
        auto* add = rig.child<QPushButton>("addProcessToKillList");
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
        name->setText("  Notes ");
        QVERIFY(add->isEnabled());
        add->click();
        QVERIFY(name->text().isEmpty());
        QVERIFY(rig.child<QCheckBox>("doTerminateProcessesOnDisconnect")->isChecked());
        QCOMPARE(list->count(), 3);
        QVERIFY(!rig.child<QPushButton>("testKillAll")->isEnabled());
        list->findItems("Mail", Qt::MatchExactly).first()->setSelected(true);
        QVERIFY(rig.child<QPushButton>("removeSelectedProcessFromKillList")->isEnabled());
        QVERIFY(rig.child<QPushButton>("testKillAll")->isEnabled());
        rig.child<QPushButton>("removeSelectedProcessFromKillList")->click();
        rig.save();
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
        rig.child<QPushButton>("clearScript")->click();
        QVERIFY(!rig.child<QCheckBox>("doExecuteExternalScripts")->isChecked());
        QVERIFY(rig.child<QLineEdit>("pathToBeforeConnectScript")->text().isEmpty());
        rig.cancel();
        QCOMPARE(BackendSettings().pathToBeforeConnectScript(), QStringLiteral("/opt/before.sh"));
    }

    void accountLabels_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("warning");
        QTest::newRow("past") << -1 << true;
        QTest::newRow("six days") << 6 << true;
        QTest::newRow("seven days") << 7 << false;
    }
    void accountLabels()
    {
        QFETCH(int, daysAhead);
        QFETCH(bool, warning);
        BackendSettings settings;
        settings.rememberCredentials("someone", "secret");
        const QDate due = QDate::currentDate().addDays(daysAhead);
        settings.setNextDueDate(due);
        Rig rig;
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(), QStringLiteral("You are logged in."));
        QCOMPARE(rig.child<QPushButton>("loginLogoutButton")->text(), QStringLiteral("Logout"));
        QCOMPARE(rig.child<QLineEdit>("nextDueDateEdit")->text(), due.toString("yyyy-MM-dd"));
        QVERIFY(rig.child<QLineEdit>("nextDueDateEdit")->isReadOnly());
        QCOMPARE(!rig.child<QLabel>("nextDueDateWarningLabel")->isHidden(), warning);
    }

    void loginWhileLoggedOut()
    {
        Rig rig;
        auto* button = rig.child<QPushButton>("loginLogoutButton");
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(), QStringLiteral("You are logged out."));
        QCOMPARE(rig.child<QLineEdit>("nextDueDateEdit")->text(), QStringLiteral("N/A"));
        button->click();
        QCOMPARE(rig.backend.operations(), QStringList{"loginRequested"});
        QCOMPARE(rig.child<QLabel>("loginStatus")->text(),
                 QStringLiteral("Login requested. Please login in main window..."));
        QVERIFY(!button->isEnabled());
    }

    void logOption_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("warningAfter");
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
        ModalDialogAnswerer answerer;
        if (answer == "no") {
            answerer.press(QMessageBox::No);
        } else if (answer == "tick") {
            answerer.tickAndPress(true, QMessageBox::Yes);
        } else if (answer == "close") {
            answerer.closeFromFrame();
        }
        rig.save();
        QCOMPARE(GuiSettings().getLogHandlerOption().getName(), saved);
        QCOMPARE(GuiSettings().getShowLogToFileWarning(), warningAfter);
        if (!answer.isEmpty()) {
            QCOMPARE(answerer.seen().first().checkBoxText, QStringLiteral("Don't ask me again"));
            QCOMPARE(answerer.seen().first().windowTitle, QStringLiteral("Warning"));
        }
    }

    void logFolder()
    {
        Rig rig;
        QVERIFY(rig.child<QLineEdit>("logFolderPathLineEdit")->text().endsWith("/logs"));
        QVERIFY(!rig.child<QPushButton>("cleanLogFolderButton")->isEnabled());
        QCOMPARE(rig.child<QLabel>("logFolderSizeBytes")->text(), QStringLiteral("0 B"));
    }

    // Pictures of every page in both themes.
    void shots()
    {
        if (!Shots::enabled()) {
            QSKIP("no pictures asked for");
        }
        for (const GuiSettings::Theme theme : {GuiSettings::CLASSIC_THEME, GuiSettings::MODERN_THEME}) {
            GuiSettings().setTheme(theme);
            Rig rig;
            rig.dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
            for (int page = 0; page < rig.stack()->count(); ++page) {
                rig.dialog->settingsWidget()->pageButtons().at(page)->click();
                Shots::save(rig.dialog.get(), QStringLiteral("settings-%1-%2")
                                                  .arg(theme == GuiSettings::CLASSIC_THEME ? "classic" : "modern")
                                                  .arg(rig.stack()->currentWidget()->objectName()));
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
