/*
 * Moves four network options between the check boxes of a page and the back-end settings. setup()
 * must run before the other methods, since they use the stored box pointers without a test.
 * Blocking can be changed only while seamless reconnect is ticked, a link set on loading and
 * renewed on each click.
 */
#include "networksettingscontroller.h"

#include "config/backendsettings.h"

#include <QCheckBox>

void NetworkSettingsController::setup(QCheckBox* seamlessReconnect, QCheckBox* blockInternetWhenNotConnected,
                                      QCheckBox* preventIPv6Leak, QCheckBox* preventWebRtcLeak)
{
    // The parameters hide the members of the same name, hence this-> throughout.
    this->seamlessReconnect = seamlessReconnect;
    this->blockInternetWhenNotConnected = blockInternetWhenNotConnected;
    this->preventIPv6Leak = preventIPv6Leak;
    this->preventWebRtcLeak = preventWebRtcLeak;
    // Still loaded and saved, never offered.
    preventWebRtcLeak->hide();
}

void NetworkSettingsController::loadSettings(BackendSettings& settings, bool globalRouteAlreadyActive)
{
    preventWebRtcLeak->setChecked(settings.preventWebRtcLeak());
    preventIPv6Leak->setChecked(settings.preventIPv6Leak());
    if (globalRouteAlreadyActive) {
        preventIPv6Leak->setEnabled(false);
        preventIPv6Leak->setText(QStringLiteral("Prevent IPv6 leak (cannot be changed if \"Kill Switch\" is active)"));
        // The stored value is not shown in this state. saveSettings() reads the box, so saving now
        // stores true.
        seamlessReconnect->setChecked(true);
        seamlessReconnect->setEnabled(false);
        seamlessReconnect->setText(
            QStringLiteral("Seamless reconnect (cannot be changed if \"Kill Switch\" is active)"));
    } else {
        preventIPv6Leak->setEnabled(true);
        preventIPv6Leak->setText(QStringLiteral("Prevent IPv6 leak"));
        seamlessReconnect->setEnabled(true);
        seamlessReconnect->setText(QStringLiteral("Seamless reconnect"));
        seamlessReconnect->setChecked(settings.seamlessReconnect());
    }
    // Must follow the branch above, because it reads the final tick. With seamless reconnect
    // stored as false and no global route, this box is greyed out but still shows its own stored
    // value.
    blockInternetWhenNotConnected->setEnabled(seamlessReconnect->isChecked());
    blockInternetWhenNotConnected->setChecked(settings.isBlockInternetWhenNotConnectedSetInPreference());
}

void NetworkSettingsController::saveSettings(BackendSettings& settings)
{
    settings.setPreventWebRtcLeak(preventWebRtcLeak->isChecked());
    settings.setPreventIPv6Leak(preventIPv6Leak->isChecked());
    settings.setSeamlessReconnect(seamlessReconnect->isChecked());
    settings.setBlockInternetWhenNotConnected(blockInternetWhenNotConnected->isChecked());
}

void NetworkSettingsController::onSeamlessReconnectClicked()
{
    blockInternetWhenNotConnected->setEnabled(seamlessReconnect->isChecked());
}
