#pragma once

#include <QString>

class BackendSettings;
class QCheckBox;
class QLineEdit;
class QWidget;

// The scripts run before and after connecting and after disconnecting, on
// the Utilities page.
class ScriptsSettingsController
{
public:
    void setup(QCheckBox* doExecuteExternalScripts, QLineEdit* pathToBeforeConnectScript,
               QLineEdit* pathToAfterConnectScript, QLineEdit* pathToAfterDisconnectScript);
    void loadSettings(BackendSettings& settings);
    // The paths as typed: whether they run is the back end's matter.
    void saveSettings(BackendSettings& settings);
    void onSelectPathToBeforeConnectScriptClicked(QWidget* parent);
    void onSelectPathToAfterConnectScriptClicked(QWidget* parent);
    void onSelectPathToAfterDisconnectScriptClicked(QWidget* parent);
    void selectPathToScript(QWidget* parent, QString title, QLineEdit* field);
    void onClearScriptClicked();

    static const QString FILE_FILTER;

private:
    QCheckBox* doExecuteExternalScripts = nullptr;
    QLineEdit* pathToBeforeConnectScript = nullptr;
    QLineEdit* pathToAfterConnectScript = nullptr;
    QLineEdit* pathToAfterDisconnectScript = nullptr;
};
