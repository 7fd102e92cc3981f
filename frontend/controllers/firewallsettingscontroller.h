#pragma once

class BackendSettings;
class QCheckBox;
class QSpacerItem;

// The Firewall page: block traffic outside the VPN, and let the local
// network through while blocking.
class FirewallSettingsController
{
public:
    void setup(QCheckBox* firewallBlocking, QCheckBox* lanBypass, QSpacerItem* lanBypassSpacer);
    void loadSettings(BackendSettings& settings);
    void saveSettings(BackendSettings& settings);
    void onFirewallBlockingClicked();

private:
    QCheckBox* firewallBlocking = nullptr;
    QCheckBox* lanBypass = nullptr;
    QSpacerItem* lanBypassSpacer = nullptr;
};
