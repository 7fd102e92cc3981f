/*
 * Collects country, name and file path, and reports through areInputsValid whether the file at
 * that path is a valid WireGuard configuration. Typing a path or picking one in the file dialog
 * both end in the textChanged slot, which runs the check. The check keeps nothing, so
 * getNewWireGuardCustomEntry reads the file again and can fail after a good verdict.
 */
#include "personalremotevpnentrywidget.h"

#include "engines/wireguard/wireguardconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "model/countrycode.h"
#include "ui_personalremotevpnentrywidget.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>

PersonalRemoteVpnEntryWidget::PersonalRemoteVpnEntryWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PersonalRemoteVpnEntryWidget)
{
    // Also connects the on_ slots by object and signal name; a slot renamed on its own would still
    // compile but no longer be called.
    ui->setupUi(this);
    ui->serverSitesDedicatedIpComment->clear();
    for (CountryCode* country : CountryCode::countryCodes()) {
        // The country code is stored as item data, so the entry is built from the code and not
        // from the name shown.
        ui->serverSitesDedicatedIpCountryCode->addItem(QIcon(QPixmap(country->getFlag())), country->getCountryName(),
                                                       country->getIsoAlpha3Code());
    }
    if (ui->serverSitesDedicatedIpCountryCode->count() > 0) {
        ui->serverSitesDedicatedIpCountryCode->setCurrentIndex(0);
    }
    checkInputsValid();
}

PersonalRemoteVpnEntryWidget::~PersonalRemoteVpnEntryWidget()
{
    delete ui;
}

void PersonalRemoteVpnEntryWidget::setAlreadyUsedIps(QList<QString> ips)
{
    m_alreadyUsedIps.append(ips);
}

void PersonalRemoteVpnEntryWidget::checkInputsValid()
{
    emit areInputsValid(
        WireGuardConfig::isWireGuardConfigFileValid(ui->serverSitesPersonalRemoteVpnConfigFilePath->text().trimmed()));
}

WireGuardConfig PersonalRemoteVpnEntryWidget::getNewWireGuardCustomEntry()
{
    try {
        // Throws when the file does not parse; the catch turns that into an empty configuration,
        // so callers test for emptiness.
        return WireGuardConfig(ui->serverSitesDedicatedIpCountryCode->currentData().toString(),
                               ui->serverSitesDedicatedIpComment->text(),
                               QFileInfo(ui->serverSitesPersonalRemoteVpnConfigFilePath->text().trimmed()));
    } catch (const WireGuardException&) {
        qDebug() << "Warning: WireGuard configuration is not valid!";
        return WireGuardConfig();
    }
}

bool PersonalRemoteVpnEntryWidget::setAsDefault()
{
    return ui->serverSitesPersonalRemoteVpnSetAsDefaultCheckbox->isChecked();
}

void PersonalRemoteVpnEntryWidget::on_serverSitesPersonalRemoteVpnConfigFileSelect_clicked()
{
    QString start = ui->serverSitesPersonalRemoteVpnConfigFilePath->text().trimmed();
    if (start.isEmpty()) {
        start = QDir::homePath();
    }
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Select Wireguard configuration file"), start,
                                                        tr("WireGuard Configuration (*.conf);;Any files (*)"));
    // A cancelled file dialog returns an empty string, and the old path then stays.
    if (!chosen.isEmpty()) {
        ui->serverSitesPersonalRemoteVpnConfigFilePath->setText(chosen);
    }
}

void PersonalRemoteVpnEntryWidget::on_serverSitesPersonalRemoteVpnConfigFilePath_textChanged(QString)
{
    checkInputsValid();
}
