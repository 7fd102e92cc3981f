/*
 * Passes the lists to the inner widget and closes with a result code; the edited list stays in the
 * widget until getDnsList fetches it.
 */
#include "dnslistdialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "ui_dnslistdialog.h"

DnsListDialog::DnsListDialog(const DnsList& customList, const QSet<DnsListEntry>& shownEntries,
                             const QList<DnsListEntry>& entriesInUse, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DnsListDialog)
{
    // Creates the child widgets used below and connects the on_..._clicked slots by object name.
    ui->setupUi(this);
    setWindowTitle(tr("Edit static DNS"));
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/DnsListDialog.qss")));
    ui->dnsListWidget->setCustomDnsList(customList, shownEntries, entriesInUse);
}

DnsListDialog::~DnsListDialog()
{
    delete ui;
}

DnsList DnsListDialog::getDnsList() const
{
    return ui->dnsListWidget->getCustomDnsList();
}

void DnsListDialog::on_cancelButton_clicked()
{
    // 0 is QDialog::Rejected, and the 1 used for Ok is QDialog::Accepted.
    done(0);
}

void DnsListDialog::on_okButton_clicked()
{
    done(1);
}
