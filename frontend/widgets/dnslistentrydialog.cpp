/*
 * Wraps the entry fields in a dialog whose Ok button follows the widget's validity signal. The
 * caller sets the entry, runs the dialog and reads the result if it was accepted.
 */
#include "dnslistentrydialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "ui_dnslistentrydialog.h"

DnsListEntryDialog::DnsListEntryDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::DnsListEntryDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Edit static DNS entry"));
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/DnsListEntryDialog.qss")));
    // The widget's first check runs inside setupUi, before the connection below exists, so the
    // button's starting state has to be set by hand.
    ui->okButton->setEnabled(false);
    connect(ui->dnsListEntryWidget, &DnsListEntryWidget::areInputsValid, this, &DnsListEntryDialog::onInputsChecked);
}

DnsListEntryDialog::~DnsListEntryDialog()
{
    delete ui;
}

void DnsListEntryDialog::setListEntryToEdit(const QList<QString>& namesInUse, const DnsListEntry& entry)
{
    ui->dnsListEntryWidget->setListEntryToEdit(namesInUse, entry);
}

DnsListEntry DnsListEntryDialog::getModifiedEntry()
{
    return ui->dnsListEntryWidget->getNewEntry();
}

void DnsListEntryDialog::onInputsChecked(bool valid)
{
    ui->okButton->setEnabled(valid);
}

void DnsListEntryDialog::on_cancelButton_clicked()
{
    done(0);
}

void DnsListEntryDialog::on_okButton_clicked()
{
    done(1);
}
