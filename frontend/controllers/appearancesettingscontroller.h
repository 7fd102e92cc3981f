#pragma once

class GuiSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

// The Appearance group of the General page: the tray icon and what depends
// on it, the Dock icon, window geometry, accessibility, advertisements and
// the theme.
class AppearanceSettingsController
{
public:
    void setup(QCheckBox* hideFromDock, QCheckBox* dpiScaling, QCheckBox* rememberWindowGeometry,
               QLabel* qmlThemeOption, QComboBox* themeOptionBox, QLabel* trayThemeOption, QCheckBox* accessibility,
               QCheckBox* hideAdvertisements, QCheckBox* enableTrayIcon, QCheckBox* startMinimized,
               QCheckBox* minimizeOnConnect, QCheckBox* closeToTray, QCheckBox* minimizeToTray,
               QCheckBox* displayNotifications, QCheckBox* disconnectNotification, QComboBox* trayIconTheme,
               QWidget* minimizeToTray_widget);
    void loadSettings(GuiSettings& settings);
    void saveSettings(GuiSettings& settings);
    // While accessibility is on, the theme cannot be chosen.
    void disableQMLSelection(bool disable);
    // Qt::CheckState: 0 off, 1 partly on, 2 on.
    void onEnableTrayIconStateChanged(int state);
    void onDisplayNotificationsStateChanged(int state);
    void onAccessibilityStateChanged(int state);

    static const char* const WHITE_LABEL;
    static const char* const GREY_LABEL;

private:
    void setTrayGroupEnabled(bool enabled);

    QCheckBox* hideFromDock = nullptr;
    QCheckBox* dpiScaling = nullptr;
    QCheckBox* rememberWindowGeometry = nullptr;
    QLabel* qmlThemeOption = nullptr;
    QComboBox* themeOptionBox = nullptr;
    QLabel* trayThemeOption = nullptr;
    QCheckBox* accessibility = nullptr;
    QCheckBox* hideAdvertisements = nullptr;
    QCheckBox* enableTrayIcon = nullptr;
    QCheckBox* startMinimized = nullptr;
    QCheckBox* minimizeOnConnect = nullptr;
    QCheckBox* closeToTray = nullptr;
    QCheckBox* minimizeToTray = nullptr;
    QCheckBox* displayNotifications = nullptr;
    QCheckBox* disconnectNotification = nullptr;
    QComboBox* trayIconTheme = nullptr;
    QWidget* minimizeToTray_widget = nullptr;
};
