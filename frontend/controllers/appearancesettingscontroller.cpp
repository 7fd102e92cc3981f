/*
 * Carries the appearance options between their widgets and the GUI settings, and keeps dependent
 * widgets enabled or disabled to match. Two options govern others: the tray icon controls the tray
 * options and the tray theme, and accessibility controls the theme choice. The disconnect
 * notification needs both the tray icon and the display of notifications. setup must come first,
 * since the pointers start as null. The state handlers change only how widgets look and react;
 * nothing is stored until saveSettings.
 */
#include "appearancesettingscontroller.h"

#include "frontend/controllers/guipreference.h"
#include "model/guisettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSystemTrayIcon>

// Labels do not follow the enabled state of the box beside them here, so these two style sheets
// show it by colour.
const char* const AppearanceSettingsController::WHITE_LABEL = "QLabel { color : white; }";
const char* const AppearanceSettingsController::GREY_LABEL = "QLabel { color : grey; }";

// The parameters have the names of the members, so the assignments need `this->`; the bare names
// in the last three calls mean the parameters.
void AppearanceSettingsController::setup(QCheckBox* hideFromDock, QCheckBox* dpiScaling,
                                         QCheckBox* rememberWindowGeometry, QLabel* qmlThemeOption,
                                         QComboBox* themeOptionBox, QLabel* trayThemeOption, QCheckBox* accessibility,
                                         QCheckBox* hideAdvertisements, QCheckBox* enableTrayIcon,
                                         QCheckBox* startMinimized, QCheckBox* minimizeOnConnect,
                                         QCheckBox* closeToTray, QCheckBox* minimizeToTray,
                                         QCheckBox* displayNotifications, QCheckBox* disconnectNotification,
                                         QComboBox* trayIconTheme, QWidget* minimizeToTray_widget)
{
    this->hideFromDock = hideFromDock;
    this->dpiScaling = dpiScaling;
    this->rememberWindowGeometry = rememberWindowGeometry;
    this->qmlThemeOption = qmlThemeOption;
    this->themeOptionBox = themeOptionBox;
    this->trayThemeOption = trayThemeOption;
    this->accessibility = accessibility;
    this->hideAdvertisements = hideAdvertisements;
    this->enableTrayIcon = enableTrayIcon;
    this->startMinimized = startMinimized;
    this->minimizeOnConnect = minimizeOnConnect;
    this->closeToTray = closeToTray;
    this->minimizeToTray = minimizeToTray;
    this->displayNotifications = displayNotifications;
    this->disconnectNotification = disconnectNotification;
    this->trayIconTheme = trayIconTheme;
    this->minimizeToTray_widget = minimizeToTray_widget;
    // Hiding is for display only. The scaling option is still loaded and saved, so its stored
    // value survives a save although the user cannot see it.
    hideFromDock->show();
    minimizeToTray_widget->hide();
    dpiScaling->hide();
}

// The disconnect notification is left out on purpose of this group: it also depends on the display
// of notifications, so each caller sets it separately.
void AppearanceSettingsController::setTrayGroupEnabled(bool enabled)
{
    for (QCheckBox* option : {startMinimized, minimizeOnConnect, closeToTray, minimizeToTray, displayNotifications}) {
        option->setEnabled(enabled);
    }
}

void AppearanceSettingsController::loadSettings(GuiSettings& settings)
{
    // Only the box is disabled. It still shows the stored choice below, and saving writes that
    // choice back, so a session without a tray does not lose it.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        enableTrayIcon->setEnabled(false);
        enableTrayIcon->setToolTip(QStringLiteral("System tray is not available on your platform."));
    }
    const bool trayIcon = settings.trayIconEnabled();
    enableTrayIcon->setChecked(trayIcon);
    // Comes before the boxes are ticked below, because onDisplayNotificationsStateChanged acts on
    // whether its box is enabled at that moment.
    setTrayGroupEnabled(trayIcon);
    // Asks the settings and not the notifications box, which is filled only further down. With the
    // tray icon on and notifications off, this stays disabled but keeps its tick.
    disconnectNotification->setEnabled(trayIcon && settings.isDisplayNotificationsSetInPreference());
    trayThemeOption->setStyleSheet(QString::fromLatin1(trayIcon ? WHITE_LABEL : GREY_LABEL));
    trayIconTheme->setEnabled(trayIcon);

    startMinimized->setChecked(settings.isStartMinimizedSetInPreference());
    minimizeOnConnect->setChecked(settings.isMinimizeOnConnectSetInPreference());
    closeToTray->setChecked(settings.isCloseToTraySetInPreference());
    minimizeToTray->setChecked(settings.isMinimizeToTraySetInPreference());
    displayNotifications->setChecked(settings.isDisplayNotificationsSetInPreference());
    disconnectNotification->setChecked(settings.isDisconnectWarningSetInPreference());

    // Cleared first, so loading again does not double the entries. Each entry carries its
    // preference as item data, which saveSettings reads back; the text is for display and for
    // finding the entry.
    trayIconTheme->clear();
    for (const GuiSettings::TrayTheme theme : {GuiSettings::CLASSIC_TRAY_THEME, GuiSettings::MODERN_TRAY_THEME}) {
        const GuiTrayPreference preference(theme);
        trayIconTheme->addItem(preference.getTrayDisplayName(), QVariant::fromValue(preference));
    }
    // The stored theme is found by its display name, so the names must differ. If none matches,
    // findText gives -1, nothing is selected, and a save would fall back to the default
    // preference.
    trayIconTheme->setCurrentIndex(
        trayIconTheme->findText(GuiTrayPreference(settings.showTrayTheme()).getTrayDisplayName()));

    dpiScaling->setChecked(settings.getPixelRatioToggle());
    rememberWindowGeometry->setChecked(settings.getRememberWindowGeometry());
    hideFromDock->setChecked(settings.getHideFromDock());

    // Built like the tray themes above: two entries with their preference as data, then a
    // selection by display name.
    themeOptionBox->clear();
    for (const GuiSettings::Theme theme : {GuiSettings::CLASSIC_THEME, GuiSettings::MODERN_THEME}) {
        const GuiPreference preference(theme);
        themeOptionBox->addItem(preference.getDisplayName(), QVariant::fromValue(preference));
    }
    themeOptionBox->setCurrentIndex(themeOptionBox->findText(GuiPreference(settings.showTheme()).getDisplayName()));

    const bool accessible = settings.isAccessibility();
    accessibility->setChecked(accessible);
    // Called directly, because setChecked emits no signal when the box already has that state, and
    // the theme choice would then keep its old look.
    disableQMLSelection(accessible);
    hideAdvertisements->setChecked(settings.areAdvertisementsHidden());
}

// Writes every option, including those now disabled or hidden. Turning the tray icon off therefore
// keeps the tray options for the day it is turned on again.
void AppearanceSettingsController::saveSettings(GuiSettings& settings)
{
    settings.setTrayIconEnabled(enableTrayIcon->isChecked());
    settings.setStartMinimized(startMinimized->isChecked());
    settings.setMinimizeOnConnect(minimizeOnConnect->isChecked());
    settings.setCloseToTray(closeToTray->isChecked());
    settings.setMinimizeToTray(minimizeToTray->isChecked());
    settings.setDisplayNotifications(displayNotifications->isChecked());
    settings.setDisconnectWarning(disconnectNotification->isChecked());
    // With no entry selected, currentData is an invalid QVariant that cannot be converted; the
    // theme of a default-made preference is stored then.
    const QVariant trayData = trayIconTheme->currentData();
    settings.setTrayTheme(trayData.canConvert<GuiTrayPreference>() ? trayData.value<GuiTrayPreference>().getTrayTheme()
                                                                  : GuiTrayPreference().getTrayTheme());
    settings.setPixelRatioToggle(dpiScaling->isChecked());
    settings.setRememberWindowGeometry(rememberWindowGeometry->isChecked());
    settings.setHideFromDock(hideFromDock->isChecked());
    // The same fallback as for the tray theme.
    const QVariant themeData = themeOptionBox->currentData();
    settings.setTheme(themeData.canConvert<GuiPreference>() ? themeData.value<GuiPreference>().getTheme()
                                                           : GuiPreference().getTheme());
    settings.setAccessibility(accessibility->isChecked());
    settings.hideAdvertisements(hideAdvertisements->isChecked());
}

// Only the means of choosing is taken away: the selected theme stays in the box and is saved as
// before.
void AppearanceSettingsController::disableQMLSelection(bool disable)
{
    qmlThemeOption->setStyleSheet(QString::fromLatin1(disable ? GREY_LABEL : WHITE_LABEL));
    themeOptionBox->setEnabled(!disable);
}

void AppearanceSettingsController::onEnableTrayIconStateChanged(int state)
{
    // The handlers get the state as a number. A partly checked box matches neither branch and
    // changes nothing.
    if (state == Qt::Checked) {
        setTrayGroupEnabled(true);
        // Turning the tray on does not simply enable everything: this one follows the
        // notifications box, so the rule from loadSettings still holds.
        disconnectNotification->setEnabled(displayNotifications->isChecked());
        trayThemeOption->setStyleSheet(QString::fromLatin1(WHITE_LABEL));
        trayIconTheme->setEnabled(true);
    } else if (state == Qt::Unchecked) {
        setTrayGroupEnabled(false);
        disconnectNotification->setEnabled(false);
        trayThemeOption->setStyleSheet(QString::fromLatin1(GREY_LABEL));
        trayIconTheme->setEnabled(false);
    }
}

void AppearanceSettingsController::onDisplayNotificationsStateChanged(int state)
{
    // The box is disabled while the tray icon is off. A change made by code in that state, such as
    // in loadSettings, must not enable the disconnect notification.
    if (!displayNotifications->isEnabled()) {
        return;
    }
    if (state == Qt::Checked) {
        disconnectNotification->setEnabled(true);
    } else if (state == Qt::Unchecked) {
        disconnectNotification->setEnabled(false);
    }
}

void AppearanceSettingsController::onAccessibilityStateChanged(int state)
{
    if (state == Qt::Checked) {
        disableQMLSelection(true);
    } else if (state == Qt::Unchecked) {
        disableQMLSelection(false);
    }
}
