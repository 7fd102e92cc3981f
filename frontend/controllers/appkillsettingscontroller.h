#pragma once

#include <QList>
#include <QString>

class BackendSettings;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The programs to kill when the VPN disconnects, on the Utilities page. The
// names go to killall as they stand, so a name that killall would read as an
// option or a path is refused here, when typed, chosen or read back from the
// store.
class AppKillSettingsController
{
public:
    void setup(QCheckBox* armKillswitch, QCheckBox* doTerminateProcessesOnDisconnect,
               QListWidget* processesToKillByNameList, QLineEdit* nameOfProcessToAdd,
               QPushButton* addProcessToKillList, QPushButton* removeSelectedProcessFromKillList,
               QPushButton* testKillAll);
    void loadSettings(BackendSettings& settings);
    void saveSettings(BackendSettings& settings, QWidget* parent);
    // The rows' texts in the list's order.
    QList<QString> processesToKillByName();
    void onAddProcessToKillListClicked();
    void onRemoveSelectedProcessFromKillListClicked();
    void onNameOfProcessToAddTextChanged(const QString& text);
    void onProcessesToKillByNameListItemSelectionChanged();
    void onTestKillAllClicked();
    void onSelectProcessNameClicked();

    // The title of the process picker.
    static QString selectProcessTitle();

private:
    // Selects the row with exactly this name, or adds one; then ticks the
    // option. Names killall cannot take safely are refused.
    bool addOrSelect(const QString& name);
    bool isListed(const QString& name) const;

    QCheckBox* armKillswitch = nullptr;
    QCheckBox* doTerminateProcessesOnDisconnect = nullptr;
    QListWidget* processesToKillByNameList = nullptr;
    QLineEdit* nameOfProcessToAdd = nullptr;
    QPushButton* addProcessToKillList = nullptr;
    QPushButton* removeSelectedProcessFromKillList = nullptr;
    QPushButton* testKillAll = nullptr;
};
