#pragma once

#include <QDialog>

class OsAbstraction;
class SettingsWidget;
class VpnBackend;

namespace Ui {
class SettingsDialog;
}

// The modal settings dialog; its one content is the settings widget.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // globalRouteAlreadyActive: the kill switch's global route is in force
    // (IPv6 protection and seamless reconnect then cannot be changed).
    SettingsDialog(QWidget* parent, OsAbstraction& os, VpnBackend& backend, bool globalRouteAlreadyActive,
                   bool autoLoginAvailable);
    ~SettingsDialog() override;

    bool isDefaultServerChanged() const;
    // The theme or the accessibility option changed: the main window must
    // be rebuilt.
    bool updateGui() const;

    SettingsWidget* settingsWidget() const;

private:
    Ui::SettingsDialog* ui;
    OsAbstraction* m_os;
    VpnBackend* m_backend;
};
