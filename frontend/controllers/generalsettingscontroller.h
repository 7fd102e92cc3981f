#pragma once

class BackendSettings;
class GuiSettings;
class OsAbstraction;
class QCheckBox;
class QWidget;
class VpnBackend;

// The connection options of the settings' General page: start at log-in,
// connect at launch, auto-login, the exit confirmation and the connecting
// details.
class GeneralSettingsController
{
public:
    void setup(QCheckBox* autostart, QCheckBox* autoConnect, QCheckBox* autoLogin, QCheckBox* stillActiveWarning,
               QWidget* tuntap_widget, QCheckBox* CheckTunTapOnConnect, QCheckBox* showConnectingProcessDetails);
    void loadSettings(BackendSettings& backendSettings, GuiSettings& guiSettings, OsAbstraction* os);
    // The log-in item is written on every save, changed or not.
    void saveSettings(BackendSettings& backendSettings, GuiSettings& guiSettings, OsAbstraction* os,
                      QWidget* parent);
    void checkAutostartOnBootPreconditions(QWidget* parent, OsAbstraction* os);
    void onReinstallTunTapDriverClicked(OsAbstraction* os);
    void onDisableAutoLogin();
    void onResetDefaultConfig(VpnBackend* backend);

private:
    QCheckBox* autostart = nullptr;
    QCheckBox* autoConnect = nullptr;
    QCheckBox* autoLogin = nullptr;
    QCheckBox* stillActiveWarning = nullptr;
    QWidget* tuntap_widget = nullptr;
    QCheckBox* CheckTunTapOnConnect = nullptr;
    QCheckBox* showConnectingProcessDetails = nullptr;
};
