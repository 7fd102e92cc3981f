#pragma once

class BackendSettings;
class QPushButton;
class QWidget;

// Forgetting the stored user name and password, at once and after a
// question.
class CredentialsSettingsController
{
public:
    void setup(QPushButton* forgetCredentials);
    void loadSettings(BackendSettings& settings);
    // Stores nothing: forgetting acts at once.
    void saveSettings(BackendSettings& settings);
    void onForgetCredentialsClicked(BackendSettings& settings, QWidget* parent);

private:
    QPushButton* forgetCredentials = nullptr;
};
