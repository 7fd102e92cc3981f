#include "credentialssettingscontroller.h"

#include "config/backendsettings.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"

#include <QMessageBox>
#include <QPushButton>

void CredentialsSettingsController::setup(QPushButton* forgetCredentials)
{
    this->forgetCredentials = forgetCredentials;
}

void CredentialsSettingsController::loadSettings(BackendSettings& settings)
{
    forgetCredentials->setEnabled(settings.remembersCredentials());
}

void CredentialsSettingsController::saveSettings(BackendSettings&)
{
}

void CredentialsSettingsController::onForgetCredentialsClicked(BackendSettings& settings, QWidget* parent)
{
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        parent, QStringLiteral("Deleting username and password!"), QMessageBox::Ok | QMessageBox::Cancel,
        MessageBoxFactory::QUESTION, QStringLiteral("Are you sure?"), QStringLiteral("Warning"), QMessageBox::Cancel, 0,
        &closer);
    if (answer == QMessageBox::Ok) {
        settings.forgetCredentials();
        forgetCredentials->setEnabled(false);
    }
}
