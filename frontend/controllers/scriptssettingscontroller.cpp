/*
 * Connects the script settings with their widgets: a checkbox that allows scripts and three path
 * fields. Loading and saving copy the values one to one, and the three select handlers share one
 * file picker that differs only in title and target field. The widgets are handed over in setup,
 * which must come before any other call.
 */
#include "scriptssettingscontroller.h"

#include "config/backendsettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

// Qt separates the entries by two semicolons, and the patterns inside the parentheses by spaces.
const QString ScriptsSettingsController::FILE_FILTER
    = QStringLiteral("Scripts (*.cmd *.bat *.vbs *.sh *.pl);;Windows Executables (*.exe);;MacOSX Applications "
                     "(*.app);;Any files (*)");

// The parameters bear the names of the fields, so this-> is needed to reach the fields.
void ScriptsSettingsController::setup(QCheckBox* doExecuteExternalScripts, QLineEdit* pathToBeforeConnectScript,
                                      QLineEdit* pathToAfterConnectScript, QLineEdit* pathToAfterDisconnectScript)
{
    this->doExecuteExternalScripts = doExecuteExternalScripts;
    this->pathToBeforeConnectScript = pathToBeforeConnectScript;
    this->pathToAfterConnectScript = pathToAfterConnectScript;
    this->pathToAfterDisconnectScript = pathToAfterDisconnectScript;
}

void ScriptsSettingsController::loadSettings(BackendSettings& settings)
{
    doExecuteExternalScripts->setChecked(settings.executeExternalScripts());
    pathToBeforeConnectScript->setText(settings.pathToBeforeConnectScript());
    pathToAfterConnectScript->setText(settings.pathToAfterConnectScript());
    pathToAfterDisconnectScript->setText(settings.pathToAfterDisconnectScript());
}

void ScriptsSettingsController::saveSettings(BackendSettings& settings)
{
    settings.setExecuteExternalScripts(doExecuteExternalScripts->isChecked());
    settings.setPathToBeforeConnectScript(pathToBeforeConnectScript->text());
    settings.setPathToAfterConnectScript(pathToAfterConnectScript->text());
    settings.setPathToAfterDisconnectScript(pathToAfterDisconnectScript->text());
}

void ScriptsSettingsController::onSelectPathToBeforeConnectScriptClicked(QWidget* parent)
{
    selectPathToScript(parent, QStringLiteral("Select Before Connect Script"), pathToBeforeConnectScript);
}

void ScriptsSettingsController::onSelectPathToAfterConnectScriptClicked(QWidget* parent)
{
    selectPathToScript(parent, QStringLiteral("Select After Connect Script"), pathToAfterConnectScript);
}

void ScriptsSettingsController::onSelectPathToAfterDisconnectScriptClicked(QWidget* parent)
{
    selectPathToScript(parent, QStringLiteral("Select After Disconnect Script"), pathToAfterDisconnectScript);
}

void ScriptsSettingsController::selectPathToScript(QWidget* parent, QString title, QLineEdit* field)
{
    // The picker opens at the path already entered, or in the home directory when the field is
    // empty or holds only blanks.
    QString start = field->text().trimmed();
    if (start.isEmpty()) {
        start = QDir::homePath();
    }
    const QString path = QFileDialog::getOpenFileName(parent, title, start, FILE_FILTER);
    // An empty path means the user cancelled; field and checkbox stay as they were.
    if (path.isEmpty()) {
        return;
    }
    // Picking a file also allows scripts to run, so the choice takes effect without a second
    // click.
    doExecuteExternalScripts->setChecked(true);
    field->setText(path);
}

// Clears all three paths together and withdraws the permission; the stored settings change only
// with saveSettings.
void ScriptsSettingsController::onClearScriptClicked()
{
    doExecuteExternalScripts->setChecked(false);
    pathToBeforeConnectScript->clear();
    pathToAfterConnectScript->clear();
    pathToAfterDisconnectScript->clear();
}
