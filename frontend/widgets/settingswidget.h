#pragma once

#include "frontend/controllers/accountstatussettingscontroller.h"
#include "frontend/controllers/appearancesettingscontroller.h"
#include "frontend/controllers/appkillsettingscontroller.h"
#include "frontend/controllers/credentialssettingscontroller.h"
#include "frontend/controllers/debugsettingscontroller.h"
#include "frontend/controllers/dedicatedipsettingscontroller.h"
#include "frontend/controllers/dnssettingscontroller.h"
#include "frontend/controllers/firewallsettingscontroller.h"
#include "frontend/controllers/generalsettingscontroller.h"
#include "frontend/controllers/networksettingscontroller.h"
#include "frontend/controllers/personalremotevpnsettingscontroller.h"
#include "frontend/controllers/scriptssettingscontroller.h"
#include "frontend/controllers/vpnsettingscontroller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class BackendSettings;
class DefaultServerStage;
class OsAbstraction;
class QDialog;
class QPushButton;
class VpnBackend;

namespace Ui {
class SettingsWidget;
}

// Sent by the DNS-cache refresh when every name has been looked up.
class GuiLocalDnsJsonRefresher : public QObject
{
    Q_OBJECT

signals:
    void refreshFinished();
};

// The content of the settings dialog: seven pages behind a column of page
// buttons, and Save, Cancel and Restore Defaults. Each page's logic is in
// its controller; the widget calls them in a fixed order and keeps what
// crosses pages: the page shown, whether the default server or the server
// list changed, and whether the GUI must be rebuilt.
class SettingsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsWidget(QWidget* parent);
    ~SettingsWidget() override;

    void setOsAbstraction(OsAbstraction* os);
    void setVpnBackend(VpnBackend* backend);
    void setGlobalRouteAlreadyActive(bool active);
    void setDialogButtonBox(QDialog* dialog);
    void init();
    void disableAutoLogin();

    bool isDefaultServerChanged() const { return defaultServerChanged; }
    // The theme, or with the same theme the accessibility option, differs
    // from when the widget was built.
    bool shouldUpdateGui() const;
    // The addresses the two server lists of the servers page already use:
    // the dedicated IPs, then the personal remote VPN endpoints.
    QList<QString> getAlreadyExistingIps();
    void loadSettings();

    // The page buttons in page order.
    QList<QPushButton*> pageButtons() const;

private slots:
    void onDialogSave();
    void onDialogCancel();
    void onRestoreDefaults();
    void on_reinstallTunTapDriver_clicked();
    void on_enableTrayIcon_stateChanged(int state);
    void on_displayNotifications_stateChanged(int state);
    void on_addProcessToKillList_clicked();
    void on_removeSelectedProcessFromKillList_clicked();
    void on_nameOfProcessToAdd_textChanged(QString text);
    void on_processesToKillByNameList_itemSelectionChanged();
    void on_testKillAll_clicked();
    void on_selectProcessName_clicked();
    void on_selectPathToBeforeConnectScript_clicked();
    void on_selectPathToAfterConnectScript_clicked();
    void on_selectPathToAfterDisconnectScript_clicked();
    void on_serverSitesDedicatedIpAdd_clicked();
    void on_serverSitesDedicatedIpModify_clicked();
    void on_serverSitesPersonalRemoteVpnAdd_clicked();
    void on_serverSitesDedicatedIpRemove_clicked();
    void on_serverSitesDedicatedIpList_itemSelectionChanged();
    void on_serverSitesPersonalRemoteVpnRemove_clicked();
    void on_serverSitesPersonalRemoteVpnList_itemSelectionChanged();
    void on_proxyAddress_textChanged(QString text);
    void on_proxyPort_textChanged(QString text);
    void on_showLogButton_clicked();
    void on_stackedWidget_currentChanged(int index);
    void on_forgetCredentials_clicked();
    void on_resetDefaultConfig_clicked();
    void on_dnsListWidget_clicked();
    void on_useAdBlockDns_toggled(bool checked);
    void on_useCustomDns_toggled(bool checked);
    void on_setSystemDNSButton_clicked();
    void on_mtuComboBox_currentIndexChanged(int index);
    void on_mtuLineEdit_textChanged(QString text);
    void on_wireGuardMtuLineEdit_textChanged(QString text);
    void on_clearScript_clicked();
    void on_logFolderSizeRefreshButton_clicked();
    void on_cleanLogFolderButton_clicked();
    void on_cleanDNSCache_clicked();
    void on_refreshDNSCacheNow_clicked();
    void on_seamlessReconnect_clicked();
    void on_firewallBlocking_clicked();
    void on_accessibility_stateChanged(int state);
    void on_loginLogoutButton_clicked();
    void on_generalWidgetButton_clicked();
    void on_utilitiesWidgetButton_clicked();
    void on_networkWidgetButton_clicked();
    void on_firewallWidgetButton_clicked();
    void on_vpnWidgetButton_clicked();
    void on_serversWidgetButton_clicked();
    void on_accountWidgetButton_clicked();

private:
    void showPage(QWidget* page);
    // Add or Configure on the servers page: the handler runs the page's
    // entry dialog and answers whether the default server changed.
    void editServerList(const std::function<bool(QList<QString>, BackendSettings&)>& handler);

    Ui::SettingsWidget* ui;
    VpnBackend* vpnBackend = nullptr;
    OsAbstraction* osAbstraction = nullptr;
    bool globalRouteAlreadyActive = false;
    bool defaultServerChanged = false;
    int themeAtOpen = 1;
    bool accessibilityAtOpen = false;
    bool serverListChanged = false;
    int proxySettingsAtOpen = 0;
    GeneralSettingsController generalSettingsController;
    AppearanceSettingsController appearanceSettingsController;
    CredentialsSettingsController credentialsSettingsController;
    AppKillSettingsController appKillSettingsController;
    ScriptsSettingsController scriptsSettingsController;
    NetworkSettingsController networkSettingsController;
    FirewallSettingsController firewallSettingsController;
    DnsSettingsController dnsSettingsController;
    VpnSettingsController vpnSettingsController;
    DedicatedIpSettingsController dedicatedIpSettingsController;
    PersonalRemoteVpnSettingsController personalRemoteVpnSettingsController;
    AccountStatusSettingsController accountStatusSettingsController;
    DebugSettingsController debugSettingsController;
    // A change of the default server made on the servers page, shared by its
    // two lists and written on Save only.
    std::shared_ptr<DefaultServerStage> defaultServerStage;
};
