/*
 * Lists automatic DHCP and then the given DNS entries in a combo box, with the whole entry stored
 * in its item, and hands the chosen one to the back end on Ok.
 */
#include "systemnameserversettingdialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "messaging/vpnbackend.h"
#include "ui_systemnameserversettingdialog.h"

SystemNameServerSettingDialog::SystemNameServerSettingDialog(VpnBackend* backend, const DnsList& list,
                                                             QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SystemNameServerSettingDialog)
    , m_backend(backend)
    , m_list(list)
{
    ui->setupUi(this);
    // One sheet for both themes.
    setStyleSheet(DialogStyleSheet::read(QStringLiteral(":/resources/SystemNameServerSettingDialog.qss")));
    setWindowTitle(tr("Set System DNS"));
    ui->nameServerComboBox->clear();
    // Comes first and is preselected below, so Ok without a choice goes back to DHCP.
    ui->nameServerComboBox->addItem(DnsListEntry::DHCPDEFAULT.getName(), QVariant::fromValue(DnsListEntry::DHCPDEFAULT));
    for (const DnsListEntry& entry : std::as_const(m_list))
        ui->nameServerComboBox->addItem(entry.getName(), QVariant::fromValue(entry));
    ui->nameServerComboBox->setCurrentIndex(0);
}

SystemNameServerSettingDialog::~SystemNameServerSettingDialog()
{
    delete ui;
}

void SystemNameServerSettingDialog::on_cancelButton_clicked()
{
    done(0);
}

void SystemNameServerSettingDialog::on_okButton_clicked()
{
    const DnsListEntry entry = ui->nameServerComboBox->currentData(Qt::UserRole).value<DnsListEntry>();
    // Without a back end nothing is sent, yet the dialog still closes with 1, where Cancel gives
    // 0.
    if (m_backend)
        m_backend->setSystemNameServers(entry);
    done(1);
}
