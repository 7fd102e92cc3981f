/*
 * Moves two firewall preferences between the backend settings and their check boxes. setup has to
 * run first, because the other methods use the stored pointers unchecked.
 */
#include "firewallsettingscontroller.h"

#include "config/backendsettings.h"

#include <QCheckBox>

void FirewallSettingsController::setup(QCheckBox* firewallBlocking, QCheckBox* lanBypass,
                                       QSpacerItem* lanBypassSpacer)
{
    this->firewallBlocking = firewallBlocking;
    this->lanBypass = lanBypass;
    this->lanBypassSpacer = lanBypassSpacer;
    firewallBlocking->setText(QStringLiteral("Block traffic outside the VPN"));
    lanBypass->show();
}

void FirewallSettingsController::loadSettings(BackendSettings& settings)
{
    firewallBlocking->setChecked(settings.isFirewallBlocking());
    lanBypass->setChecked(settings.isLanBypass());
    // setChecked emits no clicked signal, so the enabled state of the local-network box is brought
    // in line by hand.
    onFirewallBlockingClicked();
}

void FirewallSettingsController::saveSettings(BackendSettings& settings)
{
    settings.setFirewallBlocking(firewallBlocking->isChecked());
    // A greyed-out box keeps its tick, so the local-network choice is stored even while blocking
    // is off.
    settings.setLanBypass(lanBypass->isChecked());
}

void FirewallSettingsController::onFirewallBlockingClicked()
{
    lanBypass->setEnabled(firewallBlocking->isChecked());
}
