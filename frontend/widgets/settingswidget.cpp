#include "settingswidget.h"

#include "backend/localdnsjsonrefresh.h"
#include "config/backendsettings.h"
#include "config/dnsjson.h"
#include "config/halvorenconfig.h"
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
#include <QMessageBox>

namespace {
const QString TRANSPARENT_BUTTON = QStringLiteral("background-color: transparent");
const QString HIGHLIGHTED_BUTTON = QStringLiteral("background-color: darkgrey");

QString widgetStyleSheetFile()
{
    return GuiSettings().showTheme() == GuiSettings::CLASSIC_THEME ? QStringLiteral(":/resources/SettingsWidget.qss")
                                                                   : QStringLiteral(":/resources/ModernSettings.qss");
}
} // namespace

SettingsWidget::SettingsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SettingsWidget)
{
    ui->setupUi(this);
    setStyleSheet(DialogStyleSheet::read(widgetStyleSheetFile()));

    connect(ui->proxySettingsStealth, &QAbstractButton::toggled, ui->proxySettingsStealthValues,
            &QWidget::setEnabled);
    connect(ui->proxySettingsCustom, &QAbstractButton::toggled, ui->proxySettingsCustomValues, &QWidget::setEnabled);

    {
        GuiSettings settings;
        themeAtOpen = settings.showTheme();
        accessibilityAtOpen = settings.isAccessibility();
    }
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
    accountStatusSettingsController.setup(ui->loginStatus, ui->loginLogoutButton, ui->nextDueDateEdit,
                                          ui->nextDueDateWarningLabel);
    debugSettingsController.setup(ui->logOptionComboBox, ui->logToFileWarningActive, ui->logFolderPathLineEdit,
                                  ui->showLogButton, ui->cleanLogFolderButton, ui->logFolderSizeBytes);
}

SettingsWidget::~SettingsWidget()
{
    delete ui;
}

void SettingsWidget::setOsAbstraction(OsAbstraction* os)
{
    osAbstraction = os;
    ui->autostart->setVisible(os != nullptr && os->supportsAutostart());
}

void SettingsWidget::setVpnBackend(VpnBackend* backend)
{
    vpnBackend = backend;
}

void SettingsWidget::setGlobalRouteAlreadyActive(bool active)
{
    globalRouteAlreadyActive = active;
}

void SettingsWidget::setDialogButtonBox(QDialog* dialog)
{
    // Save stores before the dialog closes.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SettingsWidget::onDialogSave);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &SettingsWidget::onDialogCancel);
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

bool SettingsWidget::shouldUpdateGui() const
{
    GuiSettings settings;
    if (settings.showTheme() != themeAtOpen) {
        return true;
    }
    return settings.isAccessibility() != accessibilityAtOpen;
}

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
    accountStatusSettingsController.loadSettings(backendSettings);
    debugSettingsController.loadSettings(guiSettings);
    ui->stackedWidget->setCurrentIndex(guiSettings.settingsDialogCurrentTabIndex());
    // Also right when the stored page is the one already shown.
    on_stackedWidget_currentChanged(ui->stackedWidget->currentIndex());
}

QList<QPushButton*> SettingsWidget::pageButtons() const
{
    return {ui->generalWidgetButton, ui->utilitiesWidgetButton, ui->networkWidgetButton, ui->firewallWidgetButton,
            ui->vpnWidgetButton,     ui->serversWidgetButton,   ui->accountWidgetButton};
}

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
    accountStatusSettingsController.saveSettings(backendSettings);
    debugSettingsController.saveSettings(guiSettings, this);
    guiSettings.setSettingsDialogCurrentTabIndex(ui->stackedWidget->currentIndex());
    if ((serverListChanged || int(backendSettings.getProxySettings()) != proxySettingsAtOpen)
        && vpnBackend != nullptr) {
        vpnBackend->updateServerList();
    }
}

void SettingsWidget::onDialogCancel()
{
    GuiSettings().setSettingsDialogCurrentTabIndex(ui->stackedWidget->currentIndex());
    defaultServerChanged = false;
}

void SettingsWidget::onRestoreDefaults()
{
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        this, QStringLiteral("Resetting settings to default!"), QMessageBox::Ok | QMessageBox::Cancel,
        MessageBoxFactory::QUESTION, QStringLiteral("Are you sure?"), QStringLiteral("Warning"), QMessageBox::Cancel, 0,
        &closer);
    if (answer != QMessageBox::Ok) {
        return;
    }
    {
        GuiSettings settings;
        settings.clear();
    }
    loadSettings();
}

void SettingsWidget::on_reinstallTunTapDriver_clicked()
{
    generalSettingsController.onReinstallTunTapDriverClicked(osAbstraction);
}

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

void SettingsWidget::on_showLogButton_clicked()
{
    debugSettingsController.onShowLogButtonClicked(this);
}

void SettingsWidget::on_stackedWidget_currentChanged(int)
{
    for (QPushButton* button : pageButtons()) {
        button->setStyleSheet(TRANSPARENT_BUTTON);
    }
    QWidget* current = ui->stackedWidget->currentWidget();
    const QList<QPair<QWidget*, QPushButton*>> pages = {
        {ui->general, ui->generalWidgetButton},   {ui->utilities, ui->utilitiesWidgetButton},
        {ui->network, ui->networkWidgetButton},   {ui->firewall, ui->firewallWidgetButton},
        {ui->vpn, ui->vpnWidgetButton},           {ui->serverSites, ui->serversWidgetButton},
        {ui->account, ui->accountWidgetButton},
    };
    for (const auto& [page, button] : pages) {
        if (page == current) {
            button->setStyleSheet(HIGHLIGHTED_BUTTON);
            return;
        }
    }
    qDebug() << "Warning: Current widget unknown";
}

void SettingsWidget::on_forgetCredentials_clicked()
{
    BackendSettings settings;
    credentialsSettingsController.onForgetCredentialsClicked(settings, this);
}

void SettingsWidget::on_resetDefaultConfig_clicked()
{
    generalSettingsController.onResetDefaultConfig(vpnBackend);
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

void SettingsWidget::on_refreshDNSCacheNow_clicked()
{
    GuiLocalDnsJsonRefresher refresher;
    connect(&refresher, &GuiLocalDnsJsonRefresher::refreshFinished, this,
            [this]() { ui->cleanDNSCache->setEnabled(DnsJson::isLocalDNSCachePresent()); });
    const QStringList hostNames = HalvorenConfig::getHostNamesFromHalvorenServerSites();
    if (osAbstraction != nullptr) {
        osAbstraction->protectRouteToDNS();
    }
    {
        LocalDnsJsonRefresh refresh(hostNames, {}, true);
        ProgressBarDialog progress(this);
        connect(&progress, &ProgressBarDialog::closingDialog, this, [&refresh]() {
            refresh.abortDnsLookUp();
            qDebug() << "Stop Refreshing DNS Cache";
        });
        progress.setWindowTitle(QStringLiteral("Refreshing DNS Cache"));
        progress.resetValuse();
        progress.setMinMaxValues(0, int(hostNames.size()));
        progress.setPorcentageVisibleOnProgressBar(true);
        connect(&refresh, &LocalDnsJsonRefresh::lookingUpHostname, &progress,
                [&progress](const QString& host, int index, int) { progress.advanceProgress(index, host); });
        connect(&refresh, &LocalDnsJsonRefresh::dnslookupfinished, &progress, [&refresher, &progress]() {
            emit refresher.refreshFinished();
            qDebug() << "Refreshing DNS Cache Complete";
            progress.close();
        });
        refresh.startDnsLookUp();
        qDebug() << "User action: Refreshing DNS Cache";
        progress.exec();
    }
    if (osAbstraction != nullptr) {
        osAbstraction->removeRouteToDNS();
    }
}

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

void SettingsWidget::on_serversWidgetButton_clicked()
{
    showPage(ui->serverSites);
}

void SettingsWidget::on_accountWidgetButton_clicked()
{
    showPage(ui->account);
}
