/*
 * Carries start-up, login and display preferences between check boxes and three stores: the
 * backend settings, the GUI settings and the platform's autostart entry. setup keeps the widget
 * pointers and has to come before loading or saving. Saving with autostart ticked first goes
 * through the precondition check, which may put a question to the user.
 */
#include "generalsettingscontroller.h"

#include "config/backendsettings.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "messaging/vpnbackend.h"
#include "model/guisettings.h"
#include "platform/macos/osabstraction.h"

#include <QCheckBox>
#include <QDebug>
#include <QMessageBox>

void GeneralSettingsController::setup(QCheckBox* autostart, QCheckBox* autoConnect, QCheckBox* autoLogin,
                                      QCheckBox* stillActiveWarning, QWidget* tuntap_widget,
                                      QCheckBox* CheckTunTapOnConnect, QCheckBox* showConnectingProcessDetails)
{
    this->autostart = autostart;
    this->autoConnect = autoConnect;
    this->autoLogin = autoLogin;
    this->stillActiveWarning = stillActiveWarning;
    this->tuntap_widget = tuntap_widget;
    this->CheckTunTapOnConnect = CheckTunTapOnConnect;
    this->showConnectingProcessDetails = showConnectingProcessDetails;
    // No TUN/TAP drivers to check or reinstall here.
    tuntap_widget->hide();
}

void GeneralSettingsController::loadSettings(BackendSettings& backendSettings, GuiSettings& guiSettings,
                                             OsAbstraction* os)
{
    if (os != nullptr && os->isAutostartEnabled()) {
        autostart->setChecked(true);
    }
    autoConnect->setChecked(backendSettings.autoConnectOnStartup());
    autoLogin->setChecked(backendSettings.autoLoginOnConnect());
    stillActiveWarning->setChecked(guiSettings.stillActiveWarningEnable());
    showConnectingProcessDetails->setChecked(guiSettings.showConnectingProcessDetails());
}

void GeneralSettingsController::saveSettings(BackendSettings& backendSettings, GuiSettings& guiSettings,
                                             OsAbstraction* os, QWidget* parent)
{
    backendSettings.setAutoConnectOnStartup(autoConnect->isChecked());
    backendSettings.setAutoLoginOnConnect(autoLogin->isChecked());
    guiSettings.setStillActiveWarningEnable(stillActiveWarning->isChecked());
    guiSettings.setShowConnectingProcessDetails(showConnectingProcessDetails->isChecked());
    // The four preferences above are already written, so a null os skips only the autostart part.
    if (os == nullptr) {
        return;
    }
    if (autostart->isChecked()) {
        // The check returns no result: autostart is enabled whatever the user answers, and after a
        // No it may simply not work as expected.
        checkAutostartOnBootPreconditions(parent, os);
        os->enableAutostart();
    } else {
        os->disableAutostart();
    }
}

// Opens a dialog only if the platform needs preparation and also supplies a question to ask;
// otherwise it returns without changing anything.
void GeneralSettingsController::checkAutostartOnBootPreconditions(QWidget* parent, OsAbstraction* os)
{
    if (!os->autostartRequiresSystemSpecificPreconditions()) {
        return;
    }
    const QString question = os->autostartPreconditionsConfirmationQuestion();
    if (question.isEmpty()) {
        qDebug() << "Warning: autostart requires system specific preconditions, but no confirmation question is set.";
        return;
    }
    // Handed over by address, so it has to stay alive for the whole message box call.
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        parent, question, QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::QUESTION, QString(),
        QStringLiteral("Autostart on boot"), QMessageBox::No, 0, &closer);
    // Any answer but Yes counts as a refusal.
    if (answer == QMessageBox::Yes) {
        os->executeAutostartPreconditions();
    } else {
        qDebug() << "Do not execute autostart system specific preconditions. Autostart may not work as expected.";
    }
}

void GeneralSettingsController::onReinstallTunTapDriverClicked(OsAbstraction* os)
{
    if (os != nullptr) {
        os->reinstallTapDriver();
    }
}

// Hides the box without clearing it, so its tick is still loaded and saved.
void GeneralSettingsController::onDisableAutoLogin()
{
    autoLogin->hide();
}

void GeneralSettingsController::onResetDefaultConfig(VpnBackend* backend)
{
    // A null backend turns the click into a no-op.
    if (backend != nullptr) {
        backend->resetDefaultConfig();
    }
}
