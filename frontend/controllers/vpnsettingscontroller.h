#pragma once

class BackendSettings;
class IpAddressEdit;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QString;
class QVariant;
class QWidget;
class VpnBackend;

// The logic of the settings widget's VPN page: the OpenVPN options
// (minimum TLS version, MTU, stunnel version, a driver choice hidden on
// this platform), how OpenVPN reaches the server (directly, through a
// stealth proxy or through the user's own proxy) and the WireGuard MTU.
// Typed values are checked as they change; the page is written only on
// saveSettings. The widgets belong to the settings form, and the values
// live in them until then.
class VpnSettingsController
{
public:
    VpnSettingsController();

    // The settings widget first: it parents the validators.
    void setup(QWidget* settingsWidget, QLabel* tlsMinimumVersionLabel, QComboBox* tlsMinimumVersionComboBox,
               QComboBox* mtuComboBox, QLineEdit* mtuLineEdit, QComboBox* windowsDriverOptionComboBox,
               QLabel* windowsDriverOption, QComboBox* stunnelVersionComboBox, QRadioButton* proxySettingsDirect,
               QRadioButton* proxySettingsStealth, QComboBox* stealthProxyServer, QRadioButton* proxySettingsCustom,
               QComboBox* proxyProtocol, IpAddressEdit* proxyAddress, QLineEdit* proxyPort, QLabel* proxyAddressCheck,
               QGroupBox* wireGuardGroupBox, QLineEdit* wireGuardMtuLineEdit);

    // Refills the stealth-proxy box from the current list; a choice of one
    // is no choice, so the box is enabled only with more than one.
    void setStealthProxies();

    void loadSettings(BackendSettings& settings);
    void saveSettings(BackendSettings& settings, VpnBackend* backend);

    // The first item whose data equals the value, else the first item.
    static void setCurrentItemByDataOrFirstEntry(QComboBox* box, const QVariant& value);

    void onProxyAddressTextChanged(const QString& text);
    void onProxyPortTextChanged();
    void onMtuComboBoxCurrentIndexChanged(int index);
    void onMtuLineEditTextChanged();
    void onWireGuardMtuLineEditTextChanged();

    static const char* const ACCEPTABLE_STYLE;
    static const char* const UNACCEPTABLE_STYLE;

private:
    QWidget* m_settingsWidget = nullptr;
    QLabel* m_tlsMinimumVersionLabel = nullptr;
    QComboBox* m_tlsMinimumVersionComboBox = nullptr;
    QComboBox* m_mtuComboBox = nullptr;
    QLineEdit* m_mtuLineEdit = nullptr;
    QComboBox* m_windowsDriverOptionComboBox = nullptr;
    QLabel* m_windowsDriverOption = nullptr;
    QComboBox* m_stunnelVersionComboBox = nullptr;
    QRadioButton* m_proxySettingsDirect = nullptr;
    QRadioButton* m_proxySettingsStealth = nullptr;
    QComboBox* m_stealthProxyServer = nullptr;
    QRadioButton* m_proxySettingsCustom = nullptr;
    QComboBox* m_proxyProtocol = nullptr;
    IpAddressEdit* m_proxyAddress = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QLabel* m_proxyAddressCheck = nullptr;
    QGroupBox* m_wireGuardGroupBox = nullptr;
    QLineEdit* m_wireGuardMtuLineEdit = nullptr;
};
