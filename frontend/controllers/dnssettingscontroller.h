#pragma once

#include "model/dnslist.h"

class BackendSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class VpnBackend;

// The logic of the settings widget's DNS group: which DNS the VPN uses at
// start, while connecting and once connected, the ad-blocking preference,
// the recovery of saved DNS state, the local DNS cache, the host-name
// look-up and the permanent change of the computer's own name servers.
//
// The DNS list is the page's working copy: the list dialog changes it at
// once, the settings only on saveSettings. The widgets belong to the
// settings form; the settings widget forwards their signals to the on...
// handlers.
class DnsSettingsController
{
public:
    DnsSettingsController();

    void setup(QCheckBox* blockOutsideDns, QCheckBox* refreshDNSCache, QPushButton* cleanDNSCache,
               QCheckBox* lookupHostnameBeforeConnecting, QLabel* dnsManagerLabel, QComboBox* dnsManagerComboBox,
               QRadioButton* useAdBlockDns, QRadioButton* useCustomDns, QLabel* onStartDnsLabel,
               QComboBox* onStartDnsComboBox, QLabel* beforeConnectDnsLabel, QComboBox* beforeConnectDnsComboBox,
               QLabel* afterConnectDnsLabel, QComboBox* afterConnectDnsComboBox, QComboBox* recoverDNSStackOnStart);

    void loadSettings(BackendSettings& settings);
    void saveSettings(BackendSettings& settings);

    // Refills the three DNS action boxes from the DNS list; each keeps the
    // choice of the same text, else its first item.
    void refreshDnsPreferenceComboBoxes();

    void onDnsListWidgetClicked(QWidget* parent);
    void onUseAdBlockDnsToggled(bool checked);
    void onUseCustomDnsToggled(bool checked);
    void enableCustomDnsOption(bool enable);
    void onSetSystemDNSButtonClicked(VpnBackend* backend, QWidget* parent);
    void onCleanDNSCacheClicked(QWidget* parent);

    DnsList getDnsList() const { return m_dnsList; }

private:
    QCheckBox* m_blockOutsideDns = nullptr;
    QCheckBox* m_refreshDNSCache = nullptr;
    QPushButton* m_cleanDNSCache = nullptr;
    QCheckBox* m_lookupHostnameBeforeConnecting = nullptr;
    QLabel* m_dnsManagerLabel = nullptr;
    QComboBox* m_dnsManagerComboBox = nullptr;
    QRadioButton* m_useAdBlockDns = nullptr;
    QRadioButton* m_useCustomDns = nullptr;
    QLabel* m_onStartDnsLabel = nullptr;
    QComboBox* m_onStartDnsComboBox = nullptr;
    QLabel* m_beforeConnectDnsLabel = nullptr;
    QComboBox* m_beforeConnectDnsComboBox = nullptr;
    QLabel* m_afterConnectDnsLabel = nullptr;
    QComboBox* m_afterConnectDnsComboBox = nullptr;
    QComboBox* m_recoverDNSStackOnStart = nullptr;
    DnsList m_dnsList;
};
