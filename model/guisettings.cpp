/*
 * Keeps the choices of the user interface in m_settings, with each getter that reads a plain value
 * naming its own default for an absent key. Several "should" methods join a stored choice with
 * trayIconEnabled, and so tell what to do now rather than what was chosen. The ids of closed
 * advertisements and banners go through one shared array reader and writer. guiMigrate lifts an
 * old store to the current version and belongs before any code that relies on the new layout.
 */
#include "guisettings.h"

#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/guiserversitesorder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMainWindow>
#include <QQuickView>
#include <QRect>
#include <QSystemTrayIcon>

const QString GuiSettings::GUI_SETTING_VERSION_KEY = QStringLiteral("guiSettingVersion");
const int GuiSettings::GUI_SETTING_VERSION = 2;

// These texts are the names in existing stores. Renaming one makes the saved value unreachable,
// and its getter goes back to the default.
const QString GuiSettings::REMEMBER_WINDOW_GEOMETRY_KEY = QStringLiteral("remember-window-geometry");
const QString GuiSettings::WINDOW_GEOMETRY_KEY = QStringLiteral("window-geometry");
const QString GuiSettings::WINDOW_STATE_KEY = QStringLiteral("window-state");
const QString GuiSettings::QML_WINDOW_GEOMETRY_KEY = QStringLiteral("qml-window-geometry");
const QString GuiSettings::QML_WINDOW_STATE_KEY = QStringLiteral("qml-window-state");
const QString GuiSettings::PIXEL_RATIO_TOGGLE_KEY = QStringLiteral("pixel-ratio-toggle");
const QString GuiSettings::TRAY_ICON_ENABLED_KEY = QStringLiteral("tray-icon-enabled");
const QString GuiSettings::START_MINIMIZED_KEY = QStringLiteral("start-minimized");
const QString GuiSettings::MINIMIZE_ON_CONNECT_KEY = QStringLiteral("minimize-on-connect");
const QString GuiSettings::MINIMIZE_TO_TRAY_KEY = QStringLiteral("minimize-to-tray");
const QString GuiSettings::CLOSE_TO_TRAY_KEY = QStringLiteral("close-to-tray");
const QString GuiSettings::DISPLAY_NOTIFICATIONS_KEY = QStringLiteral("display-notifications");
const QString GuiSettings::TRAY_THEME_KEY = QStringLiteral("showTrayTheme");
const QString GuiSettings::THEME_KEY = QStringLiteral("showTheme");
const QString GuiSettings::ACCESSIBILITY_KEY = QStringLiteral("accessibility-enabled");
const QString GuiSettings::HIDE_FROM_DOCK_KEY = QStringLiteral("hide-from-dock");
const QString GuiSettings::SHOW_LOG_TO_FILE_WARNING_KEY = QStringLiteral("showLogToFileWarning");
const QString GuiSettings::STILL_ACTIVE_WARNING_KEY = QStringLiteral("stillActiveWarningEnable");
const QString GuiSettings::SHOW_CONNECTING_PROCESS_DETAILS_KEY = QStringLiteral("showConnectingProcessDetails");
const QString GuiSettings::SETTINGS_DIALOG_TAB_INDEX_KEY = QStringLiteral("settings-dialog-current-tab-index");
const QString GuiSettings::DISCONNECT_WARNING_KEY = QStringLiteral("isDisconnectWarningSetInPreference");
const QString GuiSettings::OPENGL_SUPPORTED_KEY = QStringLiteral("windowsOpenGLSupported");
const QString GuiSettings::HIDE_ADVERTISEMENTS_KEY = QStringLiteral("hide-advertisements");
const QString GuiSettings::CLOSED_ADVERTISEMENT_KEY = QStringLiteral("closed-advertisement");
const QString GuiSettings::CLOSED_BANNER_KEY = QStringLiteral("closed-banner");
const QString GuiSettings::CLOSED_ID_KEY = QStringLiteral("id");
const QString GuiSettings::ENABLE_QML_GUI_KEY = QStringLiteral("enableQmlGui");

bool GuiSettings::getRememberWindowGeometry() const
{
    return m_settings.value(REMEMBER_WINDOW_GEOMETRY_KEY, false).toBool();
}

void GuiSettings::setRememberWindowGeometry(bool remember)
{
    m_settings.setValue(REMEMBER_WINDOW_GEOMETRY_KEY, remember);
}

void GuiSettings::saveWindowGeometry(QMainWindow* window)
{
    m_settings.setValue(WINDOW_GEOMETRY_KEY, window->saveGeometry());
    // The 0 is a layout version. restoreState refuses a state saved under another number, so the
    // two calls must change together.
    m_settings.setValue(WINDOW_STATE_KEY, window->saveState(0));
}

void GuiSettings::restoreWindowGeometry(QMainWindow* window) const
{
    // With nothing saved, both calls get an empty byte array, return false and leave the window as
    // it is, so no test is needed here.
    window->restoreGeometry(m_settings.value(WINDOW_GEOMETRY_KEY).toByteArray());
    window->restoreState(m_settings.value(WINDOW_STATE_KEY).toByteArray(), 0);
}

void GuiSettings::saveQmlWindowGeometry(QQuickView* view)
{
    // QQuickView has no saveGeometry, so the rectangle and the state flags are stored separately,
    // the flags as a plain number.
    m_settings.setValue(QML_WINDOW_GEOMETRY_KEY, view->geometry());
    m_settings.setValue(QML_WINDOW_STATE_KEY, view->windowStates().toInt());
}

void GuiSettings::restoreQmlWindowGeometry(QQuickView* view) const
{
    // Nothing saved yet (remembering was just switched on, or the last run
    // ended before its window closed): an empty rectangle would shrink the
    // window to nothing.
    const QRect geometry = m_settings.value(QML_WINDOW_GEOMETRY_KEY).toRect();
    if (geometry.isValid()) {
        view->setGeometry(geometry);
    }
    // 0 is a real state, the normal window, so the test is whether the key exists and not whether
    // the number is zero.
    const QVariant state = m_settings.value(QML_WINDOW_STATE_KEY);
    if (state.isValid()) {
        view->setWindowStates(Qt::WindowStates::fromInt(state.toInt()));
    }
}

bool GuiSettings::getPixelRatioToggle() const
{
    return m_settings.value(PIXEL_RATIO_TOGGLE_KEY, false).toBool();
}

void GuiSettings::setPixelRatioToggle(bool toggle)
{
    m_settings.setValue(PIXEL_RATIO_TOGGLE_KEY, toggle);
}

bool GuiSettings::trayIconEnabled() const
{
    // The tray is asked about on each call, so the answer can change while the program runs. The
    // stored choice stays untouched and counts again once a tray is there.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    return m_settings.value(TRAY_ICON_ENABLED_KEY, true).toBool();
}

void GuiSettings::setTrayIconEnabled(bool enabled)
{
    m_settings.setValue(TRAY_ICON_ENABLED_KEY, enabled);
}

bool GuiSettings::isStartMinimizedSetInPreference() const
{
    return m_settings.value(START_MINIMIZED_KEY, false).toBool();
}

void GuiSettings::setStartMinimized(bool minimized)
{
    m_settings.setValue(START_MINIMIZED_KEY, minimized);
}

bool GuiSettings::isMinimizeOnConnectSetInPreference() const
{
    return m_settings.value(MINIMIZE_ON_CONNECT_KEY, false).toBool();
}

void GuiSettings::setMinimizeOnConnect(bool minimize)
{
    m_settings.setValue(MINIMIZE_ON_CONNECT_KEY, minimize);
}

bool GuiSettings::isMinimizeToTraySetInPreference() const
{
    return false;
}

void GuiSettings::setMinimizeToTray(bool minimize)
{
    m_settings.setValue(MINIMIZE_TO_TRAY_KEY, minimize);
}

bool GuiSettings::isCloseToTraySetInPreference() const
{
    return m_settings.value(CLOSE_TO_TRAY_KEY, false).toBool();
}

void GuiSettings::setCloseToTray(bool close)
{
    m_settings.setValue(CLOSE_TO_TRAY_KEY, close);
}

bool GuiSettings::isDisplayNotificationsSetInPreference() const
{
    return m_settings.value(DISPLAY_NOTIFICATIONS_KEY, true).toBool();
}

void GuiSettings::setDisplayNotifications(bool display)
{
    m_settings.setValue(DISPLAY_NOTIFICATIONS_KEY, display);
}

bool GuiSettings::shouldStartMinimized() const
{
    // Without a tray icon the answer is false even if the choice is stored as true. Code that
    // shows or edits the choice itself needs isStartMinimizedSetInPreference.
    return trayIconEnabled() && isStartMinimizedSetInPreference();
}

bool GuiSettings::shouldMinimizeOnConnect() const
{
    return trayIconEnabled() && isMinimizeOnConnectSetInPreference();
}

bool GuiSettings::shouldMinimizeToTray() const
{
    trayIconEnabled();
    return false;
}

bool GuiSettings::shouldCloseToTray() const
{
    return trayIconEnabled() && isCloseToTraySetInPreference();
}

bool GuiSettings::shouldDisplayNotifications() const
{
    // Both parts default to true, so an empty store shows notifications wherever a tray is
    // available.
    return trayIconEnabled() && isDisplayNotificationsSetInPreference();
}

GuiSettings::TrayTheme GuiSettings::showTrayTheme() const
{
    // The enum number is the stored form, so the enumerators must keep their values or old stores
    // would select another theme.
    return TrayTheme(m_settings.value(TRAY_THEME_KEY, int(MODERN_TRAY_THEME)).toInt());
}

void GuiSettings::setTrayTheme(TrayTheme theme)
{
    m_settings.setValue(TRAY_THEME_KEY, int(theme));
}

GuiSettings::Theme GuiSettings::showTheme() const
{
    // Accessibility overrides the theme without changing the stored one. A theme set meanwhile is
    // saved and appears once accessibility is switched off.
    if (isAccessibility()) {
        return CLASSIC_THEME;
    }
    return Theme(m_settings.value(THEME_KEY, int(MODERN_THEME)).toInt());
}

void GuiSettings::setTheme(Theme theme)
{
    m_settings.setValue(THEME_KEY, int(theme));
}

bool GuiSettings::isAccessibility() const
{
    return m_settings.value(ACCESSIBILITY_KEY, false).toBool();
}

void GuiSettings::setAccessibility(bool accessibility)
{
    m_settings.setValue(ACCESSIBILITY_KEY, accessibility);
}

bool GuiSettings::getHideFromDock() const
{
    return m_settings.value(HIDE_FROM_DOCK_KEY, false).toBool();
}

void GuiSettings::setHideFromDock(bool hide)
{
    m_settings.setValue(HIDE_FROM_DOCK_KEY, hide);
}

bool GuiSettings::getShowLogToFileWarning() const
{
    // Shown until the user turns it off: an absent key counts as true.
    return m_settings.value(SHOW_LOG_TO_FILE_WARNING_KEY, true).toBool();
}

void GuiSettings::setShowLogToFileWarning(bool show)
{
    m_settings.setValue(SHOW_LOG_TO_FILE_WARNING_KEY, show);
}

bool GuiSettings::stillActiveWarningEnable() const
{
    return m_settings.value(STILL_ACTIVE_WARNING_KEY, true).toBool();
}

void GuiSettings::setStillActiveWarningEnable(bool enable)
{
    m_settings.setValue(STILL_ACTIVE_WARNING_KEY, enable);
}

bool GuiSettings::showConnectingProcessDetails() const
{
    return m_settings.value(SHOW_CONNECTING_PROCESS_DETAILS_KEY, false).toBool();
}

void GuiSettings::setShowConnectingProcessDetails(bool show)
{
    m_settings.setValue(SHOW_CONNECTING_PROCESS_DETAILS_KEY, show);
}

int GuiSettings::settingsDialogCurrentTabIndex() const
{
    // The index comes back as stored, without a check against the number of tabs.
    return m_settings.value(SETTINGS_DIALOG_TAB_INDEX_KEY, 0).toInt();
}

void GuiSettings::setSettingsDialogCurrentTabIndex(int index)
{
    m_settings.setValue(SETTINGS_DIALOG_TAB_INDEX_KEY, index);
}

bool GuiSettings::isDisconnectWarningSetInPreference() const
{
    return m_settings.value(DISCONNECT_WARNING_KEY, true).toBool();
}

void GuiSettings::setDisconnectWarning(bool warn)
{
    m_settings.setValue(DISCONNECT_WARNING_KEY, warn);
}

bool GuiSettings::isOpenGLSupported() const
{
    return true;
}

void GuiSettings::setOpenGLSupported(bool supported)
{
    m_settings.setValue(OPENGL_SUPPORTED_KEY, supported);
}

bool GuiSettings::areAdvertisementsHidden() const
{
    // The flag is stored in the negative: true means hidden, which is also the default.
    return m_settings.value(HIDE_ADVERTISEMENTS_KEY, true).toBool();
}

void GuiSettings::hideAdvertisements(bool hide)
{
    m_settings.setValue(HIDE_ADVERTISEMENTS_KEY, hide);
}

QSet<qint64> GuiSettings::getClosedAdvertisementIds() const
{
    return readIdSet(CLOSED_ADVERTISEMENT_KEY);
}

void GuiSettings::setClosedAdvertisementIds(const QSet<qint64>& ids)
{
    writeIdSet(CLOSED_ADVERTISEMENT_KEY, ids);
}

void GuiSettings::addClosedAdvertisementId(qint64 id)
{
    // The array is read, extended and written back whole. An id that is already present leaves the
    // set as it was.
    QSet<qint64> ids = getClosedAdvertisementIds();
    ids.insert(id);
    setClosedAdvertisementIds(ids);
}

bool GuiSettings::wasAdvertisementClosed(qint64 id) const
{
    // The array is read from the store on each call and nothing is cached, so a newly added id is
    // seen at once.
    return getClosedAdvertisementIds().contains(id);
}

QSet<qint64> GuiSettings::getClosedBannerIds() const
{
    return readIdSet(CLOSED_BANNER_KEY);
}

void GuiSettings::setClosedBannerIds(const QSet<qint64>& ids)
{
    writeIdSet(CLOSED_BANNER_KEY, ids);
}

void GuiSettings::addClosedBannerId(qint64 id)
{
    // Banners have an array of their own, so the same number can be closed as a banner and still
    // open as an advertisement.
    QSet<qint64> ids = getClosedBannerIds();
    ids.insert(id);
    setClosedBannerIds(ids);
}

bool GuiSettings::wasBannerClosed(qint64 id) const
{
    return getClosedBannerIds().contains(id);
}

QSet<qint64> GuiSettings::readIdSet(const QString& arrayName) const
{
    QSet<qint64> ids;
    // Opening the array moves the settings into it until endArray; a return in between would leave
    // later keys being looked up in the wrong place. A missing array has the count 0 and gives an
    // empty set.
    const int count = m_settings.beginReadArray(arrayName);
    for (int i = 0; i < count; ++i) {
        m_settings.setArrayIndex(i);
        // Text that is no number reads as 0.
        ids.insert(m_settings.value(CLOSED_ID_KEY, QStringLiteral("0")).toString().toLongLong(nullptr, 10));
    }
    m_settings.endArray();
    return ids;
}

void GuiSettings::writeIdSet(const QString& arrayName, const QSet<qint64>& ids)
{
    // A shorter set must not leave old entries behind.
    m_settings.beginGroup(arrayName);
    // Inside a group, remove with an empty name deletes all of that group's keys. The group must
    // be open at this point, since at the root the same call would clear the whole store.
    m_settings.remove(QString());
    m_settings.endGroup();
    m_settings.beginWriteArray(arrayName);
    int index = 0;
    // The set has no fixed order, so neither have the entries. No size was given above, so
    // endArray derives it from the highest index: the ids 5 and 9 use indexes 0 and 1 and give
    // size 2.
    for (qint64 id : ids) {
        m_settings.setArrayIndex(index++);
        // Written as decimal text, which readIdSet parses in base 10, so the full qint64 range
        // survives the round trip.
        m_settings.setValue(CLOSED_ID_KEY, QString::number(id));
    }
    m_settings.endArray();
}

void GuiSettings::setServerSitesOrder(const GuiServerSitesOrder* order)
{
    // The order object does the writing itself and is used without a null test, so the caller must
    // pass a real one.
    order->writeTo(m_settings);
}

const GuiServerSitesOrder* GuiSettings::getServerSitesOrder() const
{
    return GuiServerSitesOrder::readFrom(m_settings);
}

void GuiSettings::setServerSiteFilter(GuiServerFilter filter)
{
    filter.writeTo(m_settings);
}

GuiServerFilter GuiSettings::getServerSiteFilter() const
{
    return GuiServerFilter::readFrom(m_settings);
}

QString GuiSettings::getDocUrl(QString name) const
{
    // In a macOS bundle the executable lies in Contents/MacOS, so one step up and down into
    // Resources/doc reaches the bundled pages. The name is appended as given, without
    // percent-encoding.
    return QStringLiteral("file:///") + QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/doc/")
        + name;
}

void GuiSettings::guiMigrate()
{
    // The version is read afresh on each pass: a store at 1 is migrated and set to 2, and the
    // second pass sees 2 and returns. Any version other than 1, newer ones included, is left
    // alone. A further step needs its own branch and its own target number, because this pass
    // writes GUI_SETTING_VERSION directly.
    for (;;) {
        const int version = guiSettingVersion();
        if (version != 1) {
            return;
        }
        guiMigrateFromVersion1();
        qDebug().nospace() << "GuiSettingVersion updated to version " << GUI_SETTING_VERSION;
        // Written after the step, so a run that stops in between repeats the step next time. That
        // does no harm, as removing an absent key does nothing.
        setGuiSettingVersion(GUI_SETTING_VERSION);
    }
}

void GuiSettings::guiMigrateFromVersion1()
{
    // The QML window became the only one.
    m_settings.remove(ENABLE_QML_GUI_KEY);
}

int GuiSettings::guiSettingVersion() const
{
    // Must be a named object: it then lives until the function returns, while a temporary would be
    // gone before the read. The setter does the same, so both reach the key in the same way.
    RootScope root(m_settings);
    // An absent version counts as 1, so a brand-new store passes through the migration once as
    // well.
    return m_settings.value(GUI_SETTING_VERSION_KEY, 1).toInt();
}

void GuiSettings::setGuiSettingVersion(int version)
{
    RootScope root(m_settings);
    m_settings.setValue(GUI_SETTING_VERSION_KEY, version);
}
