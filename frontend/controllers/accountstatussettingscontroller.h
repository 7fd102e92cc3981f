#pragma once

#include <QDate>

class BackendSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class VpnBackend;

// The Status group of the Account page: logged in or not, the next due date
// with a warning a week before, and login or logout at once.
class AccountStatusSettingsController
{
public:
    void setup(QLabel* loginStatus, QPushButton* loginLogoutButton, QLineEdit* nextDueDateEdit,
               QLabel* nextDueDateWarningLabel);
    void loadSettings(BackendSettings& settings);
    // Stores nothing: login and logout act at once.
    void saveSettings(BackendSettings& settings);
    void setLoginLabels(bool loggedIn, QDate nextDueDate);
    void onLoginLogoutButtonClicked(BackendSettings& settings, VpnBackend* backend);

private:
    QLabel* loginStatus = nullptr;
    QPushButton* loginLogoutButton = nullptr;
    QLineEdit* nextDueDateEdit = nullptr;
    QLabel* nextDueDateWarningLabel = nullptr;
};
