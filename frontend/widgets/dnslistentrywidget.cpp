/*
 * Turns three text fields into a DNS entry and reports after each edit whether they are valid.
 * Each text change leads to checkInputs, whose signal tells the owner whether getNewEntry is worth
 * calling.
 */
#include "dnslistentrywidget.h"

#include "ui_dnslistentrywidget.h"

DnsListEntryWidget::DnsListEntryWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DnsListEntryWidget)
{
    ui->setupUi(this);
    ui->nameNS->setText(QString());
    ui->dns1Address->setText(QString());
    ui->dns2Address->setText(QString());
    checkInputs();
}

DnsListEntryWidget::~DnsListEntryWidget()
{
    delete ui;
}

void DnsListEntryWidget::setListEntryToEdit(const QList<QString>& namesInUse, const DnsListEntry& entry)
{
    m_entry = entry;
    // Must be set before the fields are filled, because setText fires the textChanged slots, and
    // checkInputs then reads this list.
    m_namesInUse = namesInUse;
    if (entry.getName().isEmpty() || entry.getDns1().isNull()) {
        ui->nameNS->setText(QString());
        ui->dns1Address->setText(QString());
        ui->dns2Address->setText(QString());
    } else {
        ui->nameNS->setText(entry.getName());
        ui->dns1Address->setText(entry.getDns1().toString());
        ui->dns2Address->setText(entry.getDns2().isNull() ? QString() : entry.getDns2().toString());
    }
    // Setting a field to the text it already has sends no signal, so the check is made once more
    // for a changed name list.
    checkInputs();
}

DnsListEntry DnsListEntryWidget::getNewEntry()
{
    const QString dns2 = ui->dns2Address->text().trimmed();
    // QHostAddress becomes null for text it cannot parse, so call this only after a valid report.
    m_entry = DnsListEntry(ui->nameNS->text().trimmed(), QHostAddress(ui->dns1Address->text().trimmed()),
                           dns2.isEmpty() ? QHostAddress() : QHostAddress(dns2), true);
    return m_entry;
}

void DnsListEntryWidget::checkInputs()
{
    const QString name = ui->nameNS->text().trimmed();
    // The match is exact after trimming: with "home" in use, " home " is refused but "Home" is
    // accepted.
    if (m_namesInUse.contains(name, Qt::CaseSensitive)) {
        ui->dnsNameAlreadyInUse->show();
        emit areInputsValid(false);
        return;
    }
    ui->dnsNameAlreadyInUse->hide();
    emit areInputsValid(!name.isEmpty() && ui->dns1Address->hasAcceptableInput()
                        && (ui->dns2Address->hasAcceptableInput() || ui->dns2Address->text().isEmpty()));
}

void DnsListEntryWidget::on_nameNS_textChanged(const QString&)
{
    checkInputs();
}

void DnsListEntryWidget::on_dns1Address_textChanged(const QString&)
{
    checkInputs();
}

void DnsListEntryWidget::on_dns2Address_textChanged(const QString&)
{
    checkInputs();
}
