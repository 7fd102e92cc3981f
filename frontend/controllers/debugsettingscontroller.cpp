#include "debugsettingscontroller.h"

#include "app/abstractmessagehandler.h"
#include "app/filemessagehandler.h"
#include "app/filemessagehandlerexception.h"
#include "frontend/widgets/logdialog.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "model/guisettings.h"
#include "model/loghandleroption.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

void DebugSettingsController::setup(QComboBox* logOptionComboBox, QCheckBox* logToFileWarningActive,
                                    QLineEdit* logFolderPathLineEdit, QPushButton* showLogButton,
                                    QPushButton* cleanLogFolderButton, QLabel* logFolderSizeBytes)
{
    this->logOptionComboBox = logOptionComboBox;
    this->logToFileWarningActive = logToFileWarningActive;
    this->logFolderPathLineEdit = logFolderPathLineEdit;
    this->showLogButton = showLogButton;
    this->cleanLogFolderButton = cleanLogFolderButton;
    this->logFolderSizeBytes = logFolderSizeBytes;
}

bool DebugSettingsController::isFileOptionSelected() const
{
    auto* option = logOptionComboBox->currentData().value<LogHandlerOption*>();
    return option != nullptr && *option == *LogHandlerOption::FileHandler();
}

void DebugSettingsController::loadSettings(GuiSettings& settings)
{
    logToFileWarningActive->setChecked(settings.getShowLogToFileWarning());
    logOptionComboBox->clear();
    // Standard error is not offered: it reads as "None".
    for (LogHandlerOption* option : {LogHandlerOption::NullHandler(), LogHandlerOption::FileHandler()}) {
        logOptionComboBox->addItem(option->getName(), QVariant::fromValue(option));
    }
    const LogHandlerOption& stored = settings.getLogHandlerOption();
    for (int index = 0; index < logOptionComboBox->count(); ++index) {
        if (*logOptionComboBox->itemData(index).value<LogHandlerOption*>() == stored) {
            logOptionComboBox->setCurrentIndex(index);
            break;
        }
    }
    logFolderPathLineEdit->setReadOnly(true);
    logFolderPathLineEdit->setText(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                                   + QStringLiteral("/logs"));
    showLogButton->setEnabled(isFileOptionSelected());
    refreshDebugTab();
}

void DebugSettingsController::refreshDebugTab()
{
    QDir folder;
    bool entered = false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!data.isEmpty()) {
        folder.setPath(data);
        folder.mkpath(QStringLiteral("logs"));
        entered = folder.cd(QStringLiteral("logs"));
    }
    if (!entered) {
        cleanLogFolderButton->setEnabled(false);
        logFolderSizeBytes->setText(AbstractMessageHandler::humanReadableByte(0));
        return;
    }
    cleanLogFolderButton->setEnabled(!folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                       QDir::NoDotAndDotDot)
                                           .isEmpty());
    quint64 total = 0;
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        total += quint64(file.size());
    }
    logFolderSizeBytes->setText(AbstractMessageHandler::humanReadableByte(total));
}

void DebugSettingsController::saveSettings(GuiSettings& settings, QWidget* parent)
{
    if (isFileOptionSelected() && logToFileWarningActive->isChecked()) {
        warningLogFile(parent);
    }
    settings.setShowLogToFileWarning(logToFileWarningActive->isChecked());
    auto* option = logOptionComboBox->currentData().value<LogHandlerOption*>();
    settings.setLogHandlerOption(option != nullptr ? *option : *LogHandlerOption::NullHandler());
}

void DebugSettingsController::warningLogFile(QWidget* parent)
{
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBoxWithCheckBox(
        parent,
        QStringLiteral("Saving log to file is intended only for Debugging purpose.\nThe log file could contain "
                       "information about VPN connections."),
        QStringLiteral("Don't ask me again"), QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::QUESTION,
        QStringLiteral("Are you sure you want to save the log in a file?"), QStringLiteral("Warning"),
        QMessageBox::No, 0, &closer);
    const int answer = box->exec();
    if (answer == QMessageBox::Yes) {
        if (box->checkBox() != nullptr && box->checkBox()->isChecked()) {
            logToFileWarningActive->setChecked(false);
        }
        return;
    }
    logOptionComboBox->setCurrentIndex(logOptionComboBox->findText(LogHandlerOption::NullHandler()->getName()));
}

void DebugSettingsController::onShowLogButtonClicked(QWidget* parent)
{
    LogDialog::openLogDialog(parent);
}

void DebugSettingsController::onLogFolderSizeRefreshButtonClicked()
{
    refreshDebugTab();
}

bool DebugSettingsController::cleanLogFolder()
{
    try {
        const QDir folder = FileMessageHandler::getLogDirectory();
        FileMessageHandler::removeLegacyLogFiles(folder);
        bool removed = true;
        for (const QFileInfo& file : FileMessageHandler::getNumberedLogFiles(folder)) {
            removed = FileMessageHandler::removeLogFile(file) && removed;
        }
        return removed;
    } catch (const FileMessageHandlerException& exception) {
        qDebug().noquote() << "Error while deleting log files: " + exception.getMessage();
        return false;
    }
}

void DebugSettingsController::onCleanLogFolderButtonClicked(QWidget* parent)
{
    if (!cleanLogFolder()) {
        NullEventMessageCloser closer;
        MessageBoxFactory::getInstance()->execMessageBox(parent, QStringLiteral("Some log file could not be deleted."),
                                                         QMessageBox::Ok, MessageBoxFactory::WARNING, QString(),
                                                         QString(), QMessageBox::NoButton, 0, &closer);
    }
    refreshDebugTab();
}
