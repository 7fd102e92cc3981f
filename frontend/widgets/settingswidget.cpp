/*
 * Hands the widgets of the settings pages to their controllers once, in the constructor, and
 * afterwards forwards Qt signals to the controller concerned. The OS object, the back end and the
 * route flag have to be set before init(), because init() loads the settings and passes the OS
 * object and the flag on. Load and Save walk the same thirteen controllers in the same order,
 * sharing settings objects made for that one pass. Between them the slots note what crosses pages,
 * and Save uses those notes and the proxy mode remembered at opening to decide whether the back
 * end must update its server list.
 */
#include "settingswidget.h"

#include "backend/localdnsjsonrefresh.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "engines/wireguard/wireguardconfig.h"
#include "frontend/controllers/defaultserverstage.h"
#include "frontend/widgets/dialogstylesheet.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "frontend/widgets/progressbardialog.h"
#include "messaging/vpnbackend.h"
#include "model/guisettings.h"
#include "platform/macos/osabstraction.h"
#include "ui_settingswidget.h"

#include <QDebug>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>

namespace {
// Set as a button's own style sheet. The two are used as a pair: a page change first puts this one
// on the whole column and then the highlight on one button.
const QString TRANSPARENT_BUTTON = QStringLiteral("background-color: transparent");
const QString HIGHLIGHTED_BUTTON = QStringLiteral("background-color: darkgrey");

// Called from the constructor, so a newly saved theme shows once the widget is built again, which
// is what shouldUpdateGui() reports.
QString widgetStyleSheetFile()
{
    // Any stored theme other than the classic one gets the modern sheet.
    return GuiSettings().showTheme() == GuiSettings::CLASSIC_THEME ? QStringLiteral(":/resources/SettingsWidget.qss")
                                                                   : QStringLiteral(":/resources/ModernSettings.qss");
}
} // namespace

// Wires the widgets but loads no page values, since the OS object, back end and route flag arrive
// later through the setters.
SettingsWidget::SettingsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SettingsWidget)
    , defaultServerStage(std::make_shared<DefaultServerStage>())
{
    // This must come first: it creates the widgets that the ui pointers below refer to. It also
    // connects the on_widget_signal slots by name, so from here on a change to a widget may run
    // one of them.
    ui->setupUi(this);
    setStyleSheet(DialogStyleSheet::read(widgetStyleSheetFile()));

    // toggled() is sent only when the button changes, so until the first change the value fields
    // keep the enabled state the form gave them.
    connect(ui->proxySettingsStealth, &QAbstractButton::toggled, ui->proxySettingsStealthValues,
            &QWidget::setEnabled);
    connect(ui->proxySettingsCustom, &QAbstractButton::toggled, ui->proxySettingsCustomValues, &QWidget::setEnabled);

    {
        // The stored values before the user can edit anything; shouldUpdateGui() compares the
        // store with them later.
        GuiSettings settings;
        themeAtOpen = settings.showTheme();
        accessibilityAtOpen = settings.isAccessibility();
    }
    // Kept as a number for the comparison in onDialogSave(), where a different proxy mode has the
    // server list updated even if no server was edited.
    proxySettingsAtOpen = int(BackendSettings().getProxySettings());

    generalSettingsController.setup(ui->autostart, ui->autoConnect, ui->autoLogin, ui->stillActiveWarning,
                                    ui->tuntap_widget, ui->CheckTunTapOnConnect, ui->showConnectingProcessDetails);
    appearanceSettingsController.setup(ui->hideFromDock, ui->dpiScaling, ui->rememberWindowGeometry,
                                       ui->qmlThemeOption, ui->themeOptionBox, ui->trayThemeOption, ui->accessibility,
                                       ui->hideAdvertisements, ui->enableTrayIcon, ui->startMinimized,
                                       ui->minimizeOnConnect, ui->closeToTray, ui->minimizeToTray,
                                       ui->displayNotifications, ui->disconnectNotification, ui->trayIconTheme,
                                       ui->minimizeToTray_widget);
    credentialsSettingsController.setup(ui->forgetCredentials);
    appKillSettingsController.setup(ui->armKillswitch, ui->doTerminateProcessesOnDisconnect,
                                    ui->processesToKillByNameList, ui->nameOfProcessToAdd, ui->addProcessToKillList,
                                    ui->removeSelectedProcessFromKillList, ui->testKillAll);
    scriptsSettingsController.setup(ui->doExecuteExternalScripts, ui->pathToBeforeConnectScript,
                                    ui->pathToAfterConnectScript, ui->pathToAfterDisconnectScript);
    networkSettingsController.setup(ui->seamlessReconnect, ui->blockInternetWhenNotConnected, ui->preventIPv6Leak,
                                    ui->preventWebRtcLeak);
    firewallSettingsController.setup(ui->firewallBlocking, ui->lanBypass, ui->lanBypassSpacer);
    dnsSettingsController.setup(ui->blockOutsideDns, ui->refreshDNSCache, ui->cleanDNSCache,
                                ui->lookupHostnameBeforeConnecting, ui->dnsManagerLabel, ui->dnsManagerComboBox,
                                ui->useAdBlockDns, ui->useCustomDns, ui->onStartDnsLabel, ui->onStartDnsComboBox,
                                ui->beforeConnectDnsLabel, ui->beforeConnectDnsComboBox, ui->afterConnectDnsLabel,
                                ui->afterConnectDnsComboBox, ui->recoverDNSStackOnStart);
    vpnSettingsController.setup(this, ui->tlsMinimumVersionLabel, ui->tlsMinimumVersionComboBox, ui->mtuComboBox,
                                ui->mtuLineEdit, ui->windowsDriverOptionComboBox, ui->windowsDriverOption,
                                ui->stunnelVersionComboBox, ui->proxySettingsDirect, ui->proxySettingsStealth,
                                ui->stealthProxyServer, ui->proxySettingsCustom, ui->proxyProtocol, ui->proxyAddress,
                                ui->proxyPort, ui->proxyAddressCheck, ui->wireGuardGroupBox,
                                ui->wireGuardMtuLineEdit);
    dedicatedIpSettingsController.setup(ui->serverSitesDedicatedIpList, ui->serverSitesDedicatedIpAdd,
                                        ui->serverSitesDedicatedIpModify, ui->serverSitesDedicatedIpRemove,
                                        ui->wireguardPriKeyRefreshCheckbox);
    personalRemoteVpnSettingsController.setup(ui->serverSitesPersonalRemoteVpnList,
                                              ui->serverSitesPersonalRemoteVpnRemove,
                                              ui->serverSitesPersonalRemoteVpnLink);
    // One stage for both lists, so that the last default chosen on either
    // is the one Save writes.
    dedicatedIpSettingsController.setDefaultServerStage(defaultServerStage);
    personalRemoteVpnSettingsController.setDefaultServerStage(defaultServerStage);
    accountStatusSettingsController.setup(ui->loginStatus, ui->loginLogoutButton, ui->nextDueDateEdit,
                                          ui->nextDueDateWarningLabel);
    debugSettingsController.setup(ui->logOptionComboBox, ui->logToFileWarningActive, ui->logFolderPathLineEdit,
                                  ui->showLogButton, ui->cleanLogFolderButton, ui->logFolderSizeBytes);
}

// Deletes the struct of pointers. The widgets they point to are children of this one and are
// destroyed by Qt afterwards.
SettingsWidget::~SettingsWidget()
{
    delete ui;
}

// The pointer is borrowed and never deleted here. With null, the autostart box is hidden just as
// on a system that does not support autostart, and the DNS refresh leaves the routes alone.
void SettingsWidget::setOsAbstraction(OsAbstraction* os)
{
    osAbstraction = os;
    ui->autostart->setVisible(os != nullptr && os->supportsAutostart());
}

// Borrowed as well. Save tests it for null before asking for a server list update, while the
// controllers receive it as it stands.
void SettingsWidget::setVpnBackend(VpnBackend* backend)
{
    vpnBackend = backend;
}

// Takes effect at the next loadSettings(), the one place that reads it, so it has to be called
// before init().
void SettingsWidget::setGlobalRouteAlreadyActive(bool active)
{
    globalRouteAlreadyActive = active;
}

// Call this once per widget: a second call would connect everything again and one press of Save
// would store twice. Qt runs slots in the order they were connected, so the store and drop slots
// must stay ahead of the dialog's accept and reject.
void SettingsWidget::setDialogButtonBox(QDialog* dialog)
{
    // Save stores before the dialog closes.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SettingsWidget::onDialogSave);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &SettingsWidget::onDialogCancel);
    // This button has the reset role, so the box sends neither accepted() nor rejected() for it
    // and its own click has to be connected.
    connect(ui->buttonBox->button(QDialogButtonBox::RestoreDefaults), &QAbstractButton::clicked, this,
            &SettingsWidget::onRestoreDefaults);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void SettingsWidget::init()
{
    loadSettings();
}

void SettingsWidget::disableAutoLogin()
{
    generalSettingsController.onDisableAutoLogin();
}

// Reads the store, not the boxes on the page, so an unsaved edit does not count. Opened with
// accessibility off and saved with it on, it compares true with false and answers true. Restore
// Defaults changes the store at once, so it can lead to true even when the dialog is then
// cancelled.
bool SettingsWidget::shouldUpdateGui() const
{
    GuiSettings settings;
    if (settings.showTheme() != themeAtOpen) {
        return true;
    }
    return settings.isAccessibility() != accessibilityAtOpen;
}

// Runs from init() and again after Restore Defaults, so whatever it calls must cope with being
// loaded more than once.
void SettingsWidget::loadSettings()
{
    GuiSettings guiSettings;
    BackendSettings backendSettings;
    generalSettingsController.loadSettings(backendSettings, guiSettings, osAbstraction);
    appearanceSettingsController.loadSettings(guiSettings);
    credentialsSettingsController.loadSettings(backendSettings);
    appKillSettingsController.loadSettings(backendSettings);
    scriptsSettingsController.loadSettings(backendSettings);
    networkSettingsController.loadSettings(backendSettings, globalRouteAlreadyActive);
    firewallSettingsController.loadSettings(backendSettings);
    dnsSettingsController.loadSettings(backendSettings);
    vpnSettingsController.loadSettings(backendSettings);
    dedicatedIpSettingsController.loadSettings(backendSettings);
    personalRemoteVpnSettingsController.loadSettings(backendSettings);
    accountStatusSettingsController.loadSettings(backendSettings);
    debugSettingsController.loadSettings(guiSettings);
    // An index outside the stack is ignored and the present page stays. If the page does change,
    // the signal runs the slot once and the direct call below runs it a second time, so the slot
    // has to bear repetition.
    ui->stackedWidget->setCurrentIndex(guiSettings.settingsDialogCurrentTabIndex());
    // Also right when the stored page is the one already shown.
    on_stackedWidget_currentChanged(ui->stackedWidget->currentIndex());
}

// Reads the two list widgets and not the stored settings, so servers added in this dialog but not
// yet saved count too. Duplicates are kept: two dedicated IPs and one remote endpoint give three
// entries, even if two are equal.
QList<QString> SettingsWidget::getAlreadyExistingIps()
{
    QList<QString> addresses;
    for (int row = 0; row < ui->serverSitesDedicatedIpList->count(); ++row) {
        // Each row carries its whole server object as user data. A row with data of another type
        // would yield a default-made object and its address, not an error.
        addresses.append(
            ui->serverSitesDedicatedIpList->item(row)->data(Qt::UserRole).value<HalvorenServerSite>().dedicatedIp());
    }
    for (int row = 0; row < ui->serverSitesPersonalRemoteVpnList->count(); ++row) {
        addresses.append(
            ui->serverSitesPersonalRemoteVpnList->item(row)->data(Qt::UserRole).value<WireGuardConfig>().endpointHost);
    }
    return addresses;
}

// A button left out here would keep its highlight after the user moves to another page, because
// the page change clears the buttons of this list.
QList<QPushButton*> SettingsWidget::pageButtons() const
{
    return {ui->generalWidgetButton, ui->utilitiesWidgetButton, ui->networkWidgetButton, ui->firewallWidgetButton,
            ui->vpnWidgetButton,     ui->serversWidgetButton,   ui->accountWidgetButton};
}

// Runs before the dialog accepts, so code that looks at the settings after the dialog has closed
// finds the new values.
void SettingsWidget::onDialogSave()
{
    GuiSettings guiSettings;
    BackendSettings backendSettings;
    generalSettingsController.saveSettings(backendSettings, guiSettings, osAbstraction, this);
    appearanceSettingsController.saveSettings(guiSettings);
    credentialsSettingsController.saveSettings(backendSettings);
    appKillSettingsController.saveSettings(backendSettings, this);
    scriptsSettingsController.saveSettings(backendSettings);
    networkSettingsController.saveSettings(backendSettings);
    firewallSettingsController.saveSettings(backendSettings);
    dnsSettingsController.saveSettings(backendSettings);
    vpnSettingsController.saveSettings(backendSettings, vpnBackend);
    // Each list, then the staged default server.
    dedicatedIpSettingsController.saveSettings(backendSettings);
    personalRemoteVpnSettingsController.saveSettings(backendSettings);
    accountStatusSettingsController.saveSettings(backendSettings);
    debugSettingsController.saveSettings(guiSettings, this);
    // Written on Cancel too, so the dialog opens next time on the page last shown, however it was
    // left.
    guiSettings.setSettingsDialogCurrentTabIndex(ui->stackedWidget->currentIndex());
    // Has to follow the VPN controller's save, because the proxy mode is read back from the
    // settings object that controller was given. With 0 at opening and 1 now, the update is asked
    // for although no server was touched.
    if ((serverListChanged || int(backendSettings.getProxySettings()) != proxySettingsAtOpen)
        && vpnBackend != nullptr) {
        vpnBackend->updateServerList();
    }
}

// Clears the default-server flag, so that isDefaultServerChanged() does not report a change that
// was never written. The server-list flag can stay as it is, since onDialogSave() is its one
// reader.
void SettingsWidget::onDialogCancel()
{
    GuiSettings().setSettingsDialogCurrentTabIndex(ui->stackedWidget->currentIndex());
    defaultServerChanged = false;
    // A default server chosen or removed in this dialog is not written.
    defaultServerStage->drop();
}

void SettingsWidget::onRestoreDefaults()
{
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        this, QStringLiteral("Resetting settings to default!"), QMessageBox::Ok | QMessageBox::Cancel,
        MessageBoxFactory::QUESTION, QStringLiteral("Are you sure?"), QStringLiteral("Warning"), QMessageBox::Cancel, 0,
        &closer);
    // Any answer but Ok leaves both the store and the pages as they are.
    if (answer != QMessageBox::Ok) {
        return;
    }
    {
        // The clearing is not held back until Save, and onDialogCancel() does not bring the old
        // values back. The inner block ends this object before loadSettings() opens a new one on
        // the same store.
        GuiSettings settings;
        settings.clear();
    }
    loadSettings();
}

// Slots named like this one are matched to widget and signal by their names at run time. Renaming
// the widget or the slot alone still compiles but leaves the button without effect.
void SettingsWidget::on_reinstallTunTapDriver_clicked()
{
    generalSettingsController.onReinstallTunTapDriverClicked(osAbstraction);
}

// The state is a Qt::CheckState: 0 for unchecked, 2 for checked. The signal also comes when code
// changes the box, as a load may do, so the handler must not assume a click by the user.
void SettingsWidget::on_enableTrayIcon_stateChanged(int state)
{
    appearanceSettingsController.onEnableTrayIconStateChanged(state);
}

void SettingsWidget::on_displayNotifications_stateChanged(int state)
{
    appearanceSettingsController.onDisplayNotificationsStateChanged(state);
}

void SettingsWidget::on_addProcessToKillList_clicked()
{
    appKillSettingsController.onAddProcessToKillListClicked();
}

void SettingsWidget::on_removeSelectedProcessFromKillList_clicked()
{
    appKillSettingsController.onRemoveSelectedProcessFromKillListClicked();
}

// Sent for changes made by code as well as for typing, including when the field is emptied.
void SettingsWidget::on_nameOfProcessToAdd_textChanged(QString text)
{
    appKillSettingsController.onNameOfProcessToAddTextChanged(text);
}

void SettingsWidget::on_processesToKillByNameList_itemSelectionChanged()
{
    appKillSettingsController.onProcessesToKillByNameListItemSelectionChanged();
}

void SettingsWidget::on_testKillAll_clicked()
{
    appKillSettingsController.onTestKillAllClicked();
}

void SettingsWidget::on_selectProcessName_clicked()
{
    appKillSettingsController.onSelectProcessNameClicked();
}

void SettingsWidget::on_selectPathToBeforeConnectScript_clicked()
{
    scriptsSettingsController.onSelectPathToBeforeConnectScriptClicked(this);
}

void SettingsWidget::on_selectPathToAfterConnectScript_clicked()
{
    scriptsSettingsController.onSelectPathToAfterConnectScriptClicked(this);
}

void SettingsWidget::on_selectPathToAfterDisconnectScript_clicked()
{
    scriptsSettingsController.onSelectPathToAfterDisconnectScriptClicked(this);
}

// Frame shared by the three slots that add or modify an entry. The handler runs inside this call,
// so the settings object on the stack and the captured widget pointer stay valid for it.
void SettingsWidget::editServerList(const std::function<bool(QList<QString>, BackendSettings&)>& handler)
{
    BackendSettings settings;
    // Set before the outcome is known: even an entry dialog the user abandons makes a later Save
    // ask for a server list update.
    serverListChanged = true;
    const bool changed = handler(getAlreadyExistingIps(), settings);
    // Once true it stays true, so a second edit that leaves the default alone (true || false) does
    // not wipe out the first. Only Cancel resets it.
    defaultServerChanged = defaultServerChanged || changed;
}

void SettingsWidget::on_serverSitesDedicatedIpAdd_clicked()
{
    editServerList([this](QList<QString> alreadyUsed, BackendSettings& settings) {
        return dedicatedIpSettingsController.onServerSitesDedicatedIpAddClicked(this, alreadyUsed, settings);
    });
}

// The address of the entry being modified is itself among those passed as already used, since they
// are gathered from every row.
void SettingsWidget::on_serverSitesDedicatedIpModify_clicked()
{
    editServerList([this](QList<QString> alreadyUsed, BackendSettings& settings) {
        return dedicatedIpSettingsController.onServerSitesDedicatedIpModifyClicked(this, alreadyUsed, settings);
    });
}

// The handler also receives the dedicated IPs, so it can compare a new endpoint with both lists.
void SettingsWidget::on_serverSitesPersonalRemoteVpnAdd_clicked()
{
    editServerList([this](QList<QString> alreadyUsed, BackendSettings& settings) {
        return personalRemoteVpnSettingsController.onServerSitesPersonalRemoteVpnAddClicked(this, alreadyUsed,
                                                                                            settings);
    });
}

// Does not go through editServerList(): removing needs no list of used addresses, and the
// controller takes the GUI settings. The default-server flag is left as it was.
void SettingsWidget::on_serverSitesDedicatedIpRemove_clicked()
{
    serverListChanged = true;
    GuiSettings settings;
    dedicatedIpSettingsController.onServerSitesDedicatedIpRemoveClicked(settings, this);
}

void SettingsWidget::on_serverSitesDedicatedIpList_itemSelectionChanged()
{
    dedicatedIpSettingsController.onServerSitesDedicatedIpListItemSelectionChanged();
}

void SettingsWidget::on_serverSitesPersonalRemoteVpnRemove_clicked()
{
    serverListChanged = true;
    GuiSettings settings;
    personalRemoteVpnSettingsController.onServerSitesPersonalRemoteVpnRemoveClicked(settings, this);
}

void SettingsWidget::on_serverSitesPersonalRemoteVpnList_itemSelectionChanged()
{
    personalRemoteVpnSettingsController.onServerSitesPersonalRemoteVpnListItemSelectionChanged();
}

void SettingsWidget::on_proxyAddress_textChanged(QString text)
{
    vpnSettingsController.onProxyAddressTextChanged(text);
}

// The text is not used, but the parameter must stay, as the connection by name looks for a slot
// with the signal's exact signature.
void SettingsWidget::on_proxyPort_textChanged(QString)
{
    vpnSettingsController.onProxyPortTextChanged();
}

void SettingsWidget::on_showLogButton_clicked()
{
    debugSettingsController.onShowLogButtonClicked(this);
}

// Asks the stack which page is current and ignores the index, so loadSettings() can call it
// directly. The buttons are cleared first, which leaves at most one highlighted.
void SettingsWidget::on_stackedWidget_currentChanged(int)
{
    for (QPushButton* button : pageButtons()) {
        button->setStyleSheet(TRANSPARENT_BUTTON);
    }
    QWidget* current = ui->stackedWidget->currentWidget();
    // Pages are paired with buttons by pointer, not by position, so reordering the pages in the
    // form breaks nothing here. A new page needs a line here and an entry in pageButtons().
    const QList<QPair<QWidget*, QPushButton*>> pages = {
        {ui->general, ui->generalWidgetButton},   {ui->utilities, ui->utilitiesWidgetButton},
        {ui->network, ui->networkWidgetButton},   {ui->firewall, ui->firewallWidgetButton},
        {ui->vpn, ui->vpnWidgetButton},           {ui->serverSites, ui->serversWidgetButton},
        {ui->account, ui->accountWidgetButton},
    };
    for (const auto& [page, button] : pages) {
        if (page == current) {
            // The controller is told at every arrival on the servers page, including the one made
            // while the settings are loaded.
            if (page == ui->serverSites) {
                dedicatedIpSettingsController.onServerSitesStackedWidgetSelected();
            }
            button->setStyleSheet(HIGHLIGHTED_BUTTON);
            return;
        }
    }
    // Reached when the stack is empty or shows a page without a pair above; no button is
    // highlighted then.
    qDebug() << "Warning: Current widget unknown";
}

void SettingsWidget::on_forgetCredentials_clicked()
{
    BackendSettings settings;
    credentialsSettingsController.onForgetCredentialsClicked(settings, this);
}

// The back end goes along unchecked and is null until setVpnBackend() has been called.
void SettingsWidget::on_resetDefaultConfig_clicked()
{
    generalSettingsController.onResetDefaultConfig(vpnBackend);
}

void SettingsWidget::on_dnsListWidget_clicked()
{
    dnsSettingsController.onDnsListWidgetClicked(this);
}

void SettingsWidget::on_useAdBlockDns_toggled(bool checked)
{
    dnsSettingsController.onUseAdBlockDnsToggled(checked);
}

void SettingsWidget::on_useCustomDns_toggled(bool checked)
{
    dnsSettingsController.onUseCustomDnsToggled(checked);
}

void SettingsWidget::on_setSystemDNSButton_clicked()
{
    dnsSettingsController.onSetSystemDNSButtonClicked(vpnBackend, this);
}

// Qt sends -1 when the box loses its selection, for example when it is cleared, so the index is
// not always an entry.
void SettingsWidget::on_mtuComboBox_currentIndexChanged(int index)
{
    vpnSettingsController.onMtuComboBoxCurrentIndexChanged(index);
}

void SettingsWidget::on_mtuLineEdit_textChanged(QString)
{
    vpnSettingsController.onMtuLineEditTextChanged();
}

void SettingsWidget::on_wireGuardMtuLineEdit_textChanged(QString)
{
    vpnSettingsController.onWireGuardMtuLineEditTextChanged();
}

void SettingsWidget::on_clearScript_clicked()
{
    scriptsSettingsController.onClearScriptClicked();
}

void SettingsWidget::on_logFolderSizeRefreshButton_clicked()
{
    debugSettingsController.onLogFolderSizeRefreshButtonClicked();
}

void SettingsWidget::on_cleanLogFolderButton_clicked()
{
    debugSettingsController.onCleanLogFolderButtonClicked(this);
}

void SettingsWidget::on_cleanDNSCache_clicked()
{
    dnsSettingsController.onCleanDNSCacheClicked(this);
}

// Looks up the configured host names behind a modal progress dialog, with the DNS route protected
// meanwhile. The call returns once the dialog has closed, whether the work finished or was
// stopped.
void SettingsWidget::on_refreshDNSCacheNow_clicked()
{
    // Declared outside the inner block so that it outlives the lookup and the dialog, whose
    // finishing handler sends its signal.
    GuiLocalDnsJsonRefresher refresher;
    // The cache is checked when the signal arrives, so the button follows what the finished
    // refresh left behind.
    connect(&refresher, &GuiLocalDnsJsonRefresher::refreshFinished, this,
            [this]() { ui->cleanDNSCache->setEnabled(DnsJson::isLocalDNSCachePresent()); });
    const QStringList hostNames = HalvorenConfig::getHostNamesFromHalvorenServerSites();
    if (osAbstraction != nullptr) {
        // Must come before the first lookup. The removal at the end has the same null test, which
        // keeps the two calls paired.
        osAbstraction->protectRouteToDNS();
    }
    {
        // Declared before the dialog and therefore destroyed after it, so the closing handler,
        // which holds a reference to the lookup, cannot outlive it.
        LocalDnsJsonRefresh refresh(hostNames, {}, true);
        ProgressBarDialog progress(this);
        connect(&progress, &ProgressBarDialog::closingDialog, this, [&refresh]() {
            refresh.abortDnsLookUp();
            qDebug() << "Stop Refreshing DNS Cache";
        });
        progress.setWindowTitle(QStringLiteral("Refreshing DNS Cache"));
        progress.resetValuse();
        // One step per host name: 40 names give a range of 0 to 40.
        progress.setMinMaxValues(0, int(hostNames.size()));
        progress.setPorcentageVisibleOnProgressBar(true);
        // The dialog is the context object here, so Qt drops the connection when the dialog dies
        // and the captured reference is not used afterwards.
        connect(&refresh, &LocalDnsJsonRefresh::lookingUpHostname, &progress,
                [&progress](const QString& host, int index, int) { progress.advanceProgress(index, host); });
        connect(&refresh, &LocalDnsJsonRefresh::dnslookupfinished, &progress, [&refresher, &progress]() {
            emit refresher.refreshFinished();
            qDebug() << "Refreshing DNS Cache Complete";
            progress.close();
        });
        // Started after the connections are made, since a signal sent earlier would be lost.
        refresh.startDnsLookUp();
        qDebug() << "User action: Refreshing DNS Cache";
        // Blocks in its own event loop until the dialog closes, which keeps the locals captured by
        // reference alive while lookups report.
        progress.exec();
    }
    if (osAbstraction != nullptr) {
        osAbstraction->removeRouteToDNS();
    }
}

// Unlike toggled() or stateChanged(), clicked() is not sent when code sets the box, so loading the
// page does not run this.
void SettingsWidget::on_seamlessReconnect_clicked()
{
    networkSettingsController.onSeamlessReconnectClicked();
}

void SettingsWidget::on_firewallBlocking_clicked()
{
    firewallSettingsController.onFirewallBlockingClicked();
}

void SettingsWidget::on_accessibility_stateChanged(int state)
{
    appearanceSettingsController.onAccessibilityStateChanged(state);
}

void SettingsWidget::on_loginLogoutButton_clicked()
{
    BackendSettings settings;
    accountStatusSettingsController.onLoginLogoutButtonClicked(settings, vpnBackend);
}

// Ignores a page that is not in the stack and leaves the present one showing. The highlight is not
// set here but follows from the stack's change signal, which stays silent if the page is already
// current.
void SettingsWidget::showPage(QWidget* page)
{
    for (int index = 0; index < ui->stackedWidget->count(); ++index) {
        if (ui->stackedWidget->widget(index) == page) {
            ui->stackedWidget->setCurrentWidget(page);
            return;
        }
    }
}

void SettingsWidget::on_generalWidgetButton_clicked()
{
    showPage(ui->general);
}

void SettingsWidget::on_utilitiesWidgetButton_clicked()
{
    showPage(ui->utilities);
}

void SettingsWidget::on_networkWidgetButton_clicked()
{
    showPage(ui->network);
}

void SettingsWidget::on_firewallWidgetButton_clicked()
{
    showPage(ui->firewall);
}

void SettingsWidget::on_vpnWidgetButton_clicked()
{
    showPage(ui->vpn);
}

// Arriving here from another page also informs the dedicated IP controller, by way of the stack's
// change signal.
void SettingsWidget::on_serversWidgetButton_clicked()
{
    showPage(ui->serverSites);
}

void SettingsWidget::on_accountWidgetButton_clicked()
{
    showPage(ui->account);
}
