/*
 * Puts a frame with Ok and Cancel around the entry widget and passes calls through to it. The
 * widget's verdict drives the Ok button, and the result code is 1 for Ok and 0 for Cancel. When an
 * entry is changed, setAlreadyUsedIps must come before setSiteToModify, which takes that entry's
 * own address out of the list.
 */
#include "serversiteentrydialog.h"

#include "config/halvorenserversite.h"
#include "frontend/widgets/dialogstylesheet.h"
#include "ui_serversiteentrydialog.h"

ServerSiteEntryDialog::ServerSiteEntryDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ServerSiteEntryDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Add new dedicated Ip"));
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/ServerSiteEntryDialog.qss")));
    // The widget has emitted its first verdict within setupUi, before the connection below; the
    // button waits for the next one.
    ui->okButton->setEnabled(false);
    connect(ui->serverSiteEntryWidget, &ServerSiteEntryWidget::areInputsValid, this,
            &ServerSiteEntryDialog::onInputsChecked);
}

ServerSiteEntryDialog::~ServerSiteEntryDialog()
{
    delete ui;
}

void ServerSiteEntryDialog::setAlreadyUsedIps(QList<QString> ips)
{
    ui->serverSiteEntryWidget->setAlreadyUsedIps(ips);
}

void ServerSiteEntryDialog::setSiteToModify(const HalvorenServerSite& site, Settings& settings)
{
    ui->serverSiteEntryWidget->setSiteToModify(site, settings);
}

HalvorenServerSite ServerSiteEntryDialog::getNewDedicatedIpEntry()
{
    return ui->serverSiteEntryWidget->getNewDedicatedIpEntry();
}

bool ServerSiteEntryDialog::setAsDefault()
{
    return ui->serverSiteEntryWidget->setAsDefault();
}

void ServerSiteEntryDialog::setSetAsDefault(bool ticked)
{
    ui->serverSiteEntryWidget->setSetAsDefault(ticked);
}

void ServerSiteEntryDialog::onInputsChecked(bool validInputs)
{
    ui->okButton->setEnabled(validInputs);
}

void ServerSiteEntryDialog::on_cancelButton_clicked()
{
    done(0);
}

void ServerSiteEntryDialog::on_okButton_clicked()
{
    // Nothing is checked again here: the button can be clicked only after a good verdict.
    done(1);
}
