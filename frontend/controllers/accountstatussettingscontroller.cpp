/*
 * Shows the login state and the due date in four widgets and lets one button start a login or a
 * logout. setup must run first, because the other methods use the widgets without checking them.
 * The settings are the source of what is shown; the back end does the actual work and may be null.
 */
#include "accountstatussettingscontroller.h"

#include "config/backendsettings.h"
#include "messaging/vpnbackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QString NOT_AVAILABLE = QStringLiteral("N/A");
}

void AccountStatusSettingsController::setup(QLabel* loginStatus, QPushButton* loginLogoutButton,
                                            QLineEdit* nextDueDateEdit, QLabel* nextDueDateWarningLabel)
{
    this->loginStatus = loginStatus;
    this->loginLogoutButton = loginLogoutButton;
    this->nextDueDateEdit = nextDueDateEdit;
    this->nextDueDateWarningLabel = nextDueDateWarningLabel;
}

void AccountStatusSettingsController::loadSettings(BackendSettings& settings)
{
    setLoginLabels(settings.isLoggedIn(), settings.getNextDueDate());
}

void AccountStatusSettingsController::saveSettings(BackendSettings&)
{
}

// When logged out the date is ignored, so a due date left in the settings is not shown.
void AccountStatusSettingsController::setLoginLabels(bool loggedIn, QDate nextDueDate)
{
    nextDueDateEdit->setReadOnly(true);
    if (!loggedIn) {
        loginStatus->setText(QStringLiteral("You are logged out."));
        loginLogoutButton->setText(QStringLiteral("Login"));
        nextDueDateEdit->setText(NOT_AVAILABLE);
        nextDueDateWarningLabel->setVisible(false);
        return;
    }
    loginStatus->setText(QStringLiteral("You are logged in."));
    loginLogoutButton->setText(QStringLiteral("Logout"));
    // The comparison is strict and has no lower end. With a tolerance of 7 days, on 10 March a
    // date of 16 March warns and 17 March does not; a date already past warns too.
    if (nextDueDate.isValid()) {
        nextDueDateEdit->setText(nextDueDate.toString(BackendSettings::NEXT_DUE_DATE_FORMAT));
        nextDueDateWarningLabel->setVisible(
            nextDueDate < QDate::currentDate().addDays(BackendSettings::NEXT_DUE_DATE_WARNING_DAYS_TOLERANCE));
    } else {
        nextDueDateEdit->setText(NOT_AVAILABLE);
        nextDueDateWarningLabel->setVisible(false);
    }
}

void AccountStatusSettingsController::onLoginLogoutButtonClicked(BackendSettings& settings, VpnBackend* backend)
{
    if (settings.isLoggedIn()) {
        if (backend != nullptr) {
            backend->logout();
        }
        // The settings are read again instead of assuming success: if they still say logged in
        // after the call, the labels keep saying so.
        setLoginLabels(settings.isLoggedIn(), settings.getNextDueDate());
        return;
    }
    if (backend != nullptr) {
        backend->loginRequested();
    }
    // A login is only asked for here and is completed in the main window. The button is disabled
    // so that a second click cannot send another request meanwhile.
    loginStatus->setText(QStringLiteral("Login requested. Please login in main window..."));
    loginLogoutButton->setText(QStringLiteral("Login"));
    loginLogoutButton->setEnabled(false);
    nextDueDateEdit->setReadOnly(true);
    nextDueDateEdit->setText(NOT_AVAILABLE);
    nextDueDateWarningLabel->setVisible(false);
}
