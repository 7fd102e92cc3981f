#pragma once

class BackendSettings;
class QCheckBox;

// The leak and reconnection options of the Network page. While the kill
// switch's global route is in force, IPv6 protection and seamless reconnect
// cannot be changed.
class NetworkSettingsController
{
public:
    void setup(QCheckBox* seamlessReconnect, QCheckBox* blockInternetWhenNotConnected, QCheckBox* preventIPv6Leak,
               QCheckBox* preventWebRtcLeak);
    void loadSettings(BackendSettings& settings, bool globalRouteAlreadyActive);
    void saveSettings(BackendSettings& settings);
    void onSeamlessReconnectClicked();

private:
    QCheckBox* seamlessReconnect = nullptr;
    QCheckBox* blockInternetWhenNotConnected = nullptr;
    QCheckBox* preventIPv6Leak = nullptr;
    QCheckBox* preventWebRtcLeak = nullptr;
};
