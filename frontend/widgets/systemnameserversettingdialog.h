#pragma once

#include "model/dnslist.h"

#include <QDialog>

class VpnBackend;

namespace Ui {
class SystemNameServerSettingDialog;
}

// Sets the computer's own name servers for good, outside any connection:
// back to automatic (DHCP) or to one of the DNS entries. Ok asks the back
// end and does not wait for its answer; the dialog changes no setting.
class SystemNameServerSettingDialog : public QDialog
{
    Q_OBJECT

public:
    // The back end must outlive the dialog.
    SystemNameServerSettingDialog(VpnBackend* backend, const DnsList& list, QWidget* parent = nullptr);
    ~SystemNameServerSettingDialog() override;

private slots:
    void on_cancelButton_clicked();
    void on_okButton_clicked();

private:
    Ui::SystemNameServerSettingDialog* ui;
    VpnBackend* m_backend;
    DnsList m_list;
};
