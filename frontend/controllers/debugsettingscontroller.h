#pragma once

class GuiSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The Debug group of the Account page: where the log goes (from the next
// start), the warning about logging to a file, the log folder, its size, its
// clean-up and the log viewer.
class DebugSettingsController
{
public:
    void setup(QComboBox* logOptionComboBox, QCheckBox* logToFileWarningActive, QLineEdit* logFolderPathLineEdit,
               QPushButton* showLogButton, QPushButton* cleanLogFolderButton, QLabel* logFolderSizeBytes);
    void loadSettings(GuiSettings& settings);
    void refreshDebugTab();
    void saveSettings(GuiSettings& settings, QWidget* parent);
    // Asks before the log goes to a file; No selects "None".
    void warningLogFile(QWidget* parent);
    void onShowLogButtonClicked(QWidget* parent);
    void onLogFolderSizeRefreshButtonClicked();
    void onCleanLogFolderButtonClicked(QWidget* parent);

private:
    bool isFileOptionSelected() const;
    // Removes every log file; false when one could not be removed.
    static bool cleanLogFolder();

    QComboBox* logOptionComboBox = nullptr;
    QCheckBox* logToFileWarningActive = nullptr;
    QLineEdit* logFolderPathLineEdit = nullptr;
    QPushButton* showLogButton = nullptr;
    QPushButton* cleanLogFolderButton = nullptr;
    QLabel* logFolderSizeBytes = nullptr;
};
