/*
 * Wraps the entry widget in a dialog and turns its verdict into the state of the Ok button. Ok
 * stores the configuration it has read and only then ends the dialog with 1, while Cancel ends it
 * with 0.
 */
#include "personalremotevpnentrydialog.h"

#include "frontend/widgets/dialogstylesheet.h"
#include "ui_personalremotevpnentrydialog.h"

#include <QDebug>

PersonalRemoteVpnEntryDialog::PersonalRemoteVpnEntryDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PersonalRemoteVpnEntryDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Add new Personal Remote Vpn"));
    setStyleSheet(DialogStyleSheet::forTheme(QStringLiteral(":/resources/PersonalRemoteVpnEntryDialog.qss")));
    // The widget's first verdict was emitted inside setupUi, before the connection below exists,
    // so the button has to start disabled by hand.
    ui->okButton->setEnabled(false);
    connect(ui->personalRemoteVpnEntryWidget, &PersonalRemoteVpnEntryWidget::areInputsValid, this,
            &PersonalRemoteVpnEntryDialog::onInputsChecked);
}

PersonalRemoteVpnEntryDialog::~PersonalRemoteVpnEntryDialog()
{
    delete ui;
}

void PersonalRemoteVpnEntryDialog::setAlreadyUsedIps(QList<QString> ips)
{
    ui->personalRemoteVpnEntryWidget->setAlreadyUsedIps(ips);
}

WireGuardConfig PersonalRemoteVpnEntryDialog::getNewWireGuardCustomEntry()
{
    return m_hasAccepted ? m_accepted : ui->personalRemoteVpnEntryWidget->getNewWireGuardCustomEntry();
}

bool PersonalRemoteVpnEntryDialog::setAsDefault()
{
    return ui->personalRemoteVpnEntryWidget->setAsDefault();
}

void PersonalRemoteVpnEntryDialog::onInputsChecked(bool validInputs)
{
    ui->okButton->setEnabled(validInputs);
}

void PersonalRemoteVpnEntryDialog::on_cancelButton_clicked()
{
    done(0);
}

void PersonalRemoteVpnEntryDialog::on_okButton_clicked()
{
    const WireGuardConfig entry = ui->personalRemoteVpnEntryWidget->getNewWireGuardCustomEntry();
    // An empty configuration is how the widget reports a file that does not parse.
    if (entry.configuration.isEmpty()) {
        // The file changed since its check: show the verdict again and stay.
        ui->personalRemoteVpnEntryWidget->checkInputsValid();
        return;
    }
    m_accepted = entry;
    // Set before done, whose signals may lead a listener to ask for the entry: it then gets the
    // stored configuration and not another read of the file.
    m_hasAccepted = true;
    done(1);
}
