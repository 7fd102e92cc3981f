#pragma once

#include "engines/wireguard/wireguardconfig.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class PersonalRemoteVpnEntryDialog;
}

// The modal dialog that adds one personal remote VPN. Ok reads the file
// once more and closes only with a configuration in hand, so a file that
// went bad after its check keeps the dialog open instead of adding nothing.
class PersonalRemoteVpnEntryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PersonalRemoteVpnEntryDialog(QWidget* parent = nullptr);
    ~PersonalRemoteVpnEntryDialog() override;

    void setAlreadyUsedIps(QList<QString> ips);
    // After acceptance the configuration read on Ok; before, the file read now.
    WireGuardConfig getNewWireGuardCustomEntry();
    bool setAsDefault();

private slots:
    void onInputsChecked(bool validInputs);
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    Ui::PersonalRemoteVpnEntryDialog* ui;
    WireGuardConfig m_accepted;
    bool m_hasAccepted = false;
};
