#pragma once

#include "model/settings.h"

#include <QSet>
#include <QString>

class GuiServerFilter;
class GuiServerSitesOrder;
class QMainWindow;
class QQuickView;

// The front end's view of the settings store: windows, tray icon,
// notifications and warnings, themes, closed announcements, the order and
// filter of the server list, and the migration of these keys. Like the
// base, a short-lived object built wherever a value is needed; every
// getter reads the store and every setter writes it at once.
class GuiSettings : public Settings
{
public:
    // Stored as int; callers treat values other than these as one or the other.
    enum Theme : int { CLASSIC_THEME = 1, MODERN_THEME = 2 };
    enum TrayTheme : int { CLASSIC_TRAY_THEME = 1, MODERN_TRAY_THEME = 2 };

    GuiSettings() = default;

    bool getRememberWindowGeometry() const;
    void setRememberWindowGeometry(bool remember);
    void saveWindowGeometry(QMainWindow* window);
    void restoreWindowGeometry(QMainWindow* window) const;
    void saveQmlWindowGeometry(QQuickView* view);
    // Leaves the window as it is while nothing has been saved.
    void restoreQmlWindowGeometry(QQuickView* view) const;

    bool getPixelRatioToggle() const;
    void setPixelRatioToggle(bool toggle);

    // False whenever the system offers no tray, whatever is stored.
    bool trayIconEnabled() const;
    void setTrayIconEnabled(bool enabled);
    bool isStartMinimizedSetInPreference() const;
    void setStartMinimized(bool minimized);
    bool isMinimizeOnConnectSetInPreference() const;
    void setMinimizeOnConnect(bool minimize);
    // Minimizing to the tray is not offered on this platform: the choice is
    // stored but never counts.
    bool isMinimizeToTraySetInPreference() const;
    void setMinimizeToTray(bool minimize);
    bool isCloseToTraySetInPreference() const;
    void setCloseToTray(bool close);
    bool isDisplayNotificationsSetInPreference() const;
    void setDisplayNotifications(bool display);

    // Each true only with the tray icon enabled and the preference set.
    bool shouldStartMinimized() const;
    bool shouldMinimizeOnConnect() const;
    bool shouldMinimizeToTray() const;
    bool shouldCloseToTray() const;
    bool shouldDisplayNotifications() const;

    TrayTheme showTrayTheme() const;
    void setTrayTheme(TrayTheme theme);
    // Classic whenever accessibility is on.
    Theme showTheme() const;
    void setTheme(Theme theme);
    bool isAccessibility() const;
    void setAccessibility(bool accessibility);

    bool getHideFromDock() const;
    void setHideFromDock(bool hide);
    bool getShowLogToFileWarning() const;
    void setShowLogToFileWarning(bool show);
    bool stillActiveWarningEnable() const;
    void setStillActiveWarningEnable(bool enable);
    bool showConnectingProcessDetails() const;
    void setShowConnectingProcessDetails(bool show);
    int settingsDialogCurrentTabIndex() const;
    void setSettingsDialogCurrentTabIndex(int index);
    bool isDisconnectWarningSetInPreference() const;
    void setDisconnectWarning(bool warn);
    // Always true; the stored value is kept for the settings utility only.
    bool isOpenGLSupported() const;
    void setOpenGLSupported(bool supported);

    bool areAdvertisementsHidden() const;
    void hideAdvertisements(bool hide);
    QSet<qint64> getClosedAdvertisementIds() const;
    void setClosedAdvertisementIds(const QSet<qint64>& ids);
    void addClosedAdvertisementId(qint64 id);
    bool wasAdvertisementClosed(qint64 id) const;
    QSet<qint64> getClosedBannerIds() const;
    void setClosedBannerIds(const QSet<qint64>& ids);
    void addClosedBannerId(qint64 id);
    bool wasBannerClosed(qint64 id) const;

    void setServerSitesOrder(const GuiServerSitesOrder* order);
    // One of the order instances; custom first when nothing usable is stored.
    const GuiServerSitesOrder* getServerSitesOrder() const;
    void setServerSiteFilter(GuiServerFilter filter);
    GuiServerFilter getServerSiteFilter() const;

    // A local-file URL of a help document shipped beside the program.
    QString getDocUrl(QString name) const;

    // Brings the GUI keys up to the current version, step by step.
    void guiMigrate();
    void guiMigrateFromVersion1();

    static const QString GUI_SETTING_VERSION_KEY;
    static const int GUI_SETTING_VERSION;

    static const QString REMEMBER_WINDOW_GEOMETRY_KEY;
    static const QString WINDOW_GEOMETRY_KEY;
    static const QString WINDOW_STATE_KEY;
    static const QString QML_WINDOW_GEOMETRY_KEY;
    static const QString QML_WINDOW_STATE_KEY;
    static const QString PIXEL_RATIO_TOGGLE_KEY;
    static const QString TRAY_ICON_ENABLED_KEY;
    static const QString START_MINIMIZED_KEY;
    static const QString MINIMIZE_ON_CONNECT_KEY;
    static const QString MINIMIZE_TO_TRAY_KEY;
    static const QString CLOSE_TO_TRAY_KEY;
    static const QString DISPLAY_NOTIFICATIONS_KEY;
    static const QString TRAY_THEME_KEY;
    static const QString THEME_KEY;
    static const QString ACCESSIBILITY_KEY;
    static const QString HIDE_FROM_DOCK_KEY;
    static const QString SHOW_LOG_TO_FILE_WARNING_KEY;
    static const QString STILL_ACTIVE_WARNING_KEY;
    static const QString SHOW_CONNECTING_PROCESS_DETAILS_KEY;
    static const QString SETTINGS_DIALOG_TAB_INDEX_KEY;
    static const QString DISCONNECT_WARNING_KEY;
    static const QString OPENGL_SUPPORTED_KEY;
    static const QString HIDE_ADVERTISEMENTS_KEY;
    static const QString CLOSED_ADVERTISEMENT_KEY;
    static const QString CLOSED_BANNER_KEY;
    static const QString CLOSED_ID_KEY;
    static const QString ENABLE_QML_GUI_KEY;

private:
    int guiSettingVersion() const;
    void setGuiSettingVersion(int version);
    QSet<qint64> readIdSet(const QString& arrayName) const;
    void writeIdSet(const QString& arrayName, const QSet<qint64>& ids);
};
