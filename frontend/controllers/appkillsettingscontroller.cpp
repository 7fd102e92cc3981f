/*
 * Edits the list of processes to kill on disconnect, with the switch for it and the one that arms
 * the kill switch. Names arrive from the settings, the text field or the picker of running
 * processes, and each must pass KillAll::isAcceptableName before it enters the list. The list
 * widget is the only place where edits live until saveSettings writes them back. setup must run
 * before anything else.
 */
#include "appkillsettingscontroller.h"

#include "config/backendsettings.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "platform/macos/killall.h"
#include "platform/macos/processlist.h"

#include <QCheckBox>
#include <QDebug>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

void AppKillSettingsController::setup(QCheckBox* armKillswitch, QCheckBox* doTerminateProcessesOnDisconnect,
                                      QListWidget* processesToKillByNameList, QLineEdit* nameOfProcessToAdd,
                                      QPushButton* addProcessToKillList,
                                      QPushButton* removeSelectedProcessFromKillList, QPushButton* testKillAll)
{
    this->armKillswitch = armKillswitch;
    this->doTerminateProcessesOnDisconnect = doTerminateProcessesOnDisconnect;
    this->processesToKillByNameList = processesToKillByNameList;
    this->nameOfProcessToAdd = nameOfProcessToAdd;
    this->addProcessToKillList = addProcessToKillList;
    this->removeSelectedProcessFromKillList = removeSelectedProcessFromKillList;
    this->testKillAll = testKillAll;
}

void AppKillSettingsController::loadSettings(BackendSettings& settings)
{
    armKillswitch->setChecked(settings.armKillswitchAfterFirstConnection());
    doTerminateProcessesOnDisconnect->setChecked(settings.terminateProcessesOnDisconnect());
    processesToKillByNameList->clear();
    for (const QString& name : settings.processKillList()) {
        // Names of blanks alone are refused too. The log shows the name percent-encoded, so a line
        // break appears as %0A and cannot split the log line.
        if (name.trimmed().isEmpty() || !KillAll::isAcceptableName(name)) {
            // Dropped here, so the next save does not keep it either.
            qWarning().noquote() << "AppKill: stored process name refused:"
                                 << name.toUtf8().toPercentEncoding(" -_.");
            continue;
        }
        processesToKillByNameList->addItem(name);
    }
}

void AppKillSettingsController::saveSettings(BackendSettings& settings, QWidget* parent)
{
    settings.setArmKillswitchAfterFirstConnection(armKillswitch->isChecked());
    // This only warns: the choice is stored below even if the utility was not found. The call gets
    // the closer's address, so the closer is declared ahead of it in the same block.
    if (doTerminateProcessesOnDisconnect->isChecked() && !KillAll::verifyKillAllExistsOnLinux()) {
        NullEventMessageCloser closer;
        MessageBoxFactory::getInstance()->execMessageBox(
            parent, QStringLiteral("App Kill option doesn't seem to work properly"), QMessageBox::Ok,
            MessageBoxFactory::WARNING, QStringLiteral("Can not find killall utility. Please install PSmisc package."),
            QString(), QMessageBox::NoButton, 0, &closer);
    }
    settings.setTerminateProcessesOnDisconnect(doTerminateProcessesOnDisconnect->isChecked());
    settings.setProcessKillList(processesToKillByName());
}

// Reads the names from the widget in row order, so the saved list has the order shown.
QList<QString> AppKillSettingsController::processesToKillByName()
{
    QList<QString> names;
    for (int row = 0; row < processesToKillByNameList->count(); ++row) {
        names.append(processesToKillByNameList->item(row)->text());
    }
    return names;
}

// The whole name must match, with its case: "Mail" and "mail" count as two entries.
bool AppKillSettingsController::isListed(const QString& name) const
{
    return !processesToKillByNameList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty();
}

// True means only that a new entry was made. False covers both a refused name, which changes
// nothing, and a listed one, which gets selected.
bool AppKillSettingsController::addOrSelect(const QString& name)
{
    if (!KillAll::isAcceptableName(name)) {
        return false;
    }
    const QList<QListWidgetItem*> found
        = processesToKillByNameList->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) {
        processesToKillByNameList->setCurrentItem(found.first());
    } else {
        processesToKillByNameList->addItem(name);
    }
    // Naming a process switches the killing on as well, even if the name was already listed;
    // otherwise the entry would have no effect on disconnect.
    doTerminateProcessesOnDisconnect->setChecked(true);
    return found.isEmpty();
}

void AppKillSettingsController::onNameOfProcessToAddTextChanged(const QString& text)
{
    // Trimmed as in the click handler, so both judge the same name: " Mail " is tested, and later
    // added, as "Mail".
    const QString name = text.trimmed();
    addProcessToKillList->setEnabled(!name.isEmpty() && !isListed(name) && KillAll::isAcceptableName(name));
}

void AppKillSettingsController::onAddProcessToKillListClicked()
{
    const QString name = nameOfProcessToAdd->text().trimmed();
    if (name.isEmpty()) {
        return;
    }
    // The field is cleared only after a real addition. A refused or already listed name stays
    // there to be corrected.
    if (addOrSelect(name)) {
        nameOfProcessToAdd->clear();
    }
}

// Removing and testing both work on the selection, so neither button is enabled without one.
void AppKillSettingsController::onProcessesToKillByNameListItemSelectionChanged()
{
    const bool selected = !processesToKillByNameList->selectedItems().isEmpty();
    removeSelectedProcessFromKillList->setEnabled(selected);
    testKillAll->setEnabled(selected);
}

void AppKillSettingsController::onRemoveSelectedProcessFromKillListClicked()
{
    // Deleting an item also takes it out of its list widget. selectedItems returns a list of its
    // own, so the deletions do not disturb the loop over it.
    qDeleteAll(processesToKillByNameList->selectedItems());
}

// Kills at once, and only the selected names; neither the switch for disconnect nor a save is
// needed.
void AppKillSettingsController::onTestKillAllClicked()
{
    QStringList names;
    for (const QListWidgetItem* item : processesToKillByNameList->selectedItems()) {
        names.append(item->text());
    }
    KillAll(names).execute();
}

QString AppKillSettingsController::selectProcessTitle()
{
    return QObject::tr("%1/ Select Process").arg(QObject::tr("APPLICATION_NAME"));
}

void AppKillSettingsController::onSelectProcessNameClicked()
{
    QInputDialog dialog;
    dialog.setWindowTitle(selectProcessTitle());
    dialog.setLabelText(QStringLiteral("Select a process for adding to kill list:"));
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems);
    dialog.setComboBoxItems(ProcessList().getProcessNames());
    // With editing off, the answer can only be one of the names offered. It still goes through
    // addOrSelect, which applies the same check as for typed names and avoids a double entry.
    dialog.setComboBoxEditable(false);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    addOrSelect(dialog.textValue());
}
