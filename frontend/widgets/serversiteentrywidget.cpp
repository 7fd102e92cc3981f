/*
 * Gathers the inputs for one server entry and judges them as a whole. Edits and ticks reach the
 * on_ slots, which adjust the visible rows where needed and end in checkInputsValid; that method
 * works everything out afresh from the fields, shows the notices and emits the verdict. Besides
 * the fields only m_alreadyUsedIps is kept, and it must be filled before setSiteToModify takes the
 * edited address out. getNewDedicatedIpEntry reads the fields without checking them, so it relies
 * on a good verdict.
 */
#include "serversiteentrywidget.h"

#include "config/configjson.h"
#include "config/halvorenserversite.h"
#include "config/openconnectjson.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "engines/wireguard/wireguardapiimpl.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "ui_serversiteentrywidget.h"

#include <QHostAddress>
#include <QIntValidator>
#include <QPixmap>

namespace {

const QString LOCALHOST = QStringLiteral("127.0.0.1");

// A port field's number, 0 when it is none that fits an int.
int portNumber(const QString& text)
{
    // Only the conversion is tested, not the port range: "443" gives 443, an empty field 0 and
    // "70000" gives 70000. The range is left to the field's validator.
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok ? port : 0;
}

} // namespace

ServerSiteEntryWidget::ServerSiteEntryWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ServerSiteEntryWidget)
{
    // Also connects the on_ slots by object and signal name, so setting a text further down can
    // already run a check.
    ui->setupUi(this);
    ui->serverAlreadyInUse->hide();
    ui->selecteOneTunnelType->hide();
    ui->localhostSelected->hide();
    ui->serverSitesDedicatedIpComment->clear();
    ui->serverSitesDedicatedIpAddress->clear();
    ui->serverSitesProtocolFilter->clear();
    ui->serverSitesPortFilter->clear();

    // These rows belong to OpenVPN and OpenConnect; the toggle slots show them when the type is
    // ticked.
    ui->serverSitesPortFilterLabel->hide();
    ui->serverSitesPortFilter->hide();
    ui->serverSitesDedicatedOpenConnectPortLabel->hide();
    ui->serverSitesDedicatedOpenConnectPortNumber->hide();

    GuiSettings settings;
    // A line edit does not own its validator, so this widget is made the parent. The range makes
    // hasAcceptableInput refuse an empty field, 0 and 70000.
    ui->serverSitesDedicatedOpenConnectPortNumber->setValidator(new QIntValidator(1, 65535, this));
    ui->serverSitesDedicatedOpenConnectPortNumber->setText(
        QString::number(OpenConnectJson(settings.configDir()).getOpenConnectDefaultPort()));

    // Not through the toggle slot: the rows are set here and checked once at the end.
    const QSignalBlocker blocker(ui->serverSitesWireGuardSupported);
    // With its signals blocked the tick cannot show the port row, hence the two show calls.
    ui->serverSitesWireGuardSupported->setChecked(true);
    ui->serverSitesDedicatedWireGuardPortLabel->show();
    ui->serverSitesDedicatedWireGuardPortNumber->show();
    ui->serverSitesDedicatedWireGuardPortNumber->setValidator(new QIntValidator(1, 65535, this));
    ui->serverSitesDedicatedWireGuardPortNumber->setText(QString::number(WireGuardApiImpl::getWireGuardDefaultPort()));

    showOrHideProtocolField();

    for (CountryCode* country : CountryCode::countryCodes()) {
        // The code goes in as item data, so an entry is matched and read back by code and not by
        // the name shown.
        ui->serverSitesDedicatedIpCountryCode->addItem(QIcon(QPixmap(country->getFlag())), country->getCountryName(),
                                                       country->getIsoAlpha3Code());
    }
    // Without countries the index is -1, and the country code read later is an empty string.
    ui->serverSitesDedicatedIpCountryCode->setCurrentIndex(ui->serverSitesDedicatedIpCountryCode->count() > 0 ? 0
                                                                                                            : -1);

    // Both filter lists are made from the same ciphers. Each item carries its filter object, which
    // getNewDedicatedIpEntry takes back through currentData.
    const QList<OpenVpnConfigCipher> ciphers = ConfigJson(settings).getDefaultCiphers();
    for (const ServerSiteProtocolFilter& filter : ServerSiteProtocolFilter::createProtocolFilterList(ciphers)) {
        ui->serverSitesProtocolFilter->addItem(filter.displayString(), QVariant::fromValue(filter));
    }
    for (const ServerSitePortFilter& filter : ServerSitePortFilter::createPortFilterList(ciphers)) {
        ui->serverSitesPortFilter->addItem(filter.displayString(), QVariant::fromValue(filter));
    }

    // Brings the notices in line with the initial fields. A dialog can connect only after this
    // constructor, so it does not hear this verdict.
    checkInputsValid();
}

ServerSiteEntryWidget::~ServerSiteEntryWidget()
{
    delete ui;
}

void ServerSiteEntryWidget::setAlreadyUsedIps(QList<QString> ips)
{
    // Runs no check itself: the added addresses count from the next one on.
    m_alreadyUsedIps.append(ips);
}

// Where no item matches the entry's country, protocol or port, that list keeps its current choice.
// Filling the fields fires the change slots, so rows follow the ticks and passing verdicts go out
// before the final one.
void ServerSiteEntryWidget::setSiteToModify(const HalvorenServerSite& site, Settings& settings)
{
    QComboBox* countries = ui->serverSitesDedicatedIpCountryCode;
    for (int i = 0; i < countries->count(); ++i) {
        if (countries->itemData(i).toString() == site.getCountryCode()) {
            countries->setCurrentIndex(i);
            break;
        }
    }
    ui->serverSitesDedicatedIpComment->setText(site.getCityName());
    ui->serverSitesDedicatedIpAddress->setText(site.dedicatedIp());
    ui->serverSitesDedicatedIpAddress->setEnabled(false);
    // Without this the entry would clash with itself. The setText above may already have run a
    // check with the address still listed, so the check at the end is needed to correct the
    // verdict. removeOne takes out a single occurrence: an address listed twice still counts as
    // used.
    m_alreadyUsedIps.removeOne(site.dedicatedIp());

    for (int i = 0; i < ui->serverSitesProtocolFilter->count(); ++i) {
        if (ui->serverSitesProtocolFilter->itemData(i).value<ServerSiteProtocolFilter>().getProtocol()
            == site.getDedicatedIpProtocol()) {
            ui->serverSitesProtocolFilter->setCurrentIndex(i);
            break;
        }
    }
    ui->serverSitesOpenVpnSupported->setChecked(site.isOpenVpnSupported());
    for (int i = 0; i < ui->serverSitesPortFilter->count(); ++i) {
        if (ui->serverSitesPortFilter->itemData(i).value<ServerSitePortFilter>().getPort()
            == site.getDedicatedIpOpenVpnPort()) {
            ui->serverSitesPortFilter->setCurrentIndex(i);
            break;
        }
    }
    ui->serverSitesOpenConnectSupported->setChecked(site.isOpenConnectSupported());
    ui->serverSitesDedicatedOpenConnectPortNumber->setText(QString::number(site.getDedicatedOpenConnectPort()));
    ui->serverSitesWireGuardSupported->setChecked(site.isWireGuardSupported());
    ui->serverSitesDedicatedWireGuardPortNumber->setText(QString::number(site.getDedicatedWireGuardPort()));
    ui->serverSitesSetAsDefaultCheckbox->setChecked(site.getId() == settings.defaultServerSiteConnectionParameters());
    checkInputsValid();
}

HalvorenServerSite ServerSiteEntryWidget::getNewDedicatedIpEntry()
{
    // Hidden rows are read too: an unticked tunnel type passes false along with whatever port its
    // field holds, or 0 for an empty one.
    return HalvorenServerSite::userCustomDedicatedServerSite(
        ui->serverSitesDedicatedIpCountryCode->currentData().toString(), ui->serverSitesDedicatedIpComment->text(),
        ui->serverSitesDedicatedIpAddress->text().trimmed(), QDir(QString()),
        ui->serverSitesProtocolFilter->currentData().value<ServerSiteProtocolFilter>(),
        ui->serverSitesPortFilter->currentData().value<ServerSitePortFilter>(), isDedicatedIpWireGuardSupport(),
        portNumber(ui->serverSitesDedicatedWireGuardPortNumber->text()), isDedicatedIpOpenConnectSupport(),
        portNumber(ui->serverSitesDedicatedOpenConnectPortNumber->text()), isDedicatedIpOpenVpnSupport(),
        QByteArray());
}

bool ServerSiteEntryWidget::setAsDefault()
{
    return ui->serverSitesSetAsDefaultCheckbox->isChecked();
}

void ServerSiteEntryWidget::setSetAsDefault(bool ticked)
{
    ui->serverSitesSetAsDefaultCheckbox->setChecked(ticked);
}

bool ServerSiteEntryWidget::isDedicatedIpWireGuardSupport()
{
    return ui->serverSitesWireGuardSupported->isChecked();
}

bool ServerSiteEntryWidget::isDedicatedIpOpenConnectSupport()
{
    return ui->serverSitesOpenConnectSupported->isChecked();
}

bool ServerSiteEntryWidget::isDedicatedIpOpenVpnSupport()
{
    return ui->serverSitesOpenVpnSupported->isChecked();
}

void ServerSiteEntryWidget::checkInputsValid()
{
    const QString address = ui->serverSitesDedicatedIpAddress->text();
    const bool alreadyUsed = m_alreadyUsedIps.contains(address);
    // The field's validator accepts only a whole address; checked here as
    // well, since a field without a validator accepts any text.
    const bool addressAcceptable = ui->serverSitesDedicatedIpAddress->hasAcceptableInput()
                                   && address.count(QLatin1Char('.')) == 3
                                   && !QHostAddress(address).isNull();
    const bool openConnectPortBad = ui->serverSitesOpenConnectSupported->isChecked()
                                    && !ui->serverSitesDedicatedOpenConnectPortNumber->hasAcceptableInput();
    const bool wireGuardPortBad = ui->serverSitesWireGuardSupported->isChecked()
                                  && !ui->serverSitesDedicatedWireGuardPortNumber->hasAcceptableInput();
    const bool noTunnel = !ui->serverSitesWireGuardSupported->isChecked()
                          && !ui->serverSitesOpenConnectSupported->isChecked()
                          && !ui->serverSitesOpenVpnSupported->isChecked();
    const bool localhost = address == LOCALHOST;

    // Each notice follows its own condition, so several can show at once. The localhost notice
    // only informs: it has no part in the verdict below.
    ui->selecteOneTunnelType->setVisible(noTunnel);
    ui->serverAlreadyInUse->setVisible(alreadyUsed);
    ui->localhostSelected->setVisible(localhost);
    emit areInputsValid(addressAcceptable && !alreadyUsed && !noTunnel && !openConnectPortBad && !wireGuardPortBad);
}

void ServerSiteEntryWidget::showOrHideProtocolField()
{
    // With WireGuard alone the row is hidden, but the choice in it is kept and still goes into the
    // new entry.
    const bool visible = ui->serverSitesOpenVpnSupported->isChecked() || ui->serverSitesOpenConnectSupported->isChecked();
    ui->serverSitesProtocolFilterLabel->setVisible(visible);
    ui->serverSitesProtocolFilter->setVisible(visible);
}

void ServerSiteEntryWidget::on_serverSitesDedicatedIpAddress_textChanged(QString)
{
    // textChanged fires for typing and for setText alike, so filling the field from code is
    // checked too.
    checkInputsValid();
}

void ServerSiteEntryWidget::on_serverSitesOpenVpnSupported_toggled(bool checked)
{
    // The port filter depends on this tick alone. The protocol row is shared with OpenConnect, so
    // its visibility is worked out from both ticks and not from checked.
    ui->serverSitesPortFilterLabel->setVisible(checked);
    ui->serverSitesPortFilter->setVisible(checked);
    showOrHideProtocolField();
    checkInputsValid();
}

void ServerSiteEntryWidget::on_serverSitesDedicatedOpenConnectPortNumber_textChanged(QString)
{
    checkInputsValid();
}

void ServerSiteEntryWidget::on_serverSitesOpenConnectSupported_toggled(bool checked)
{
    ui->serverSitesDedicatedOpenConnectPortLabel->setVisible(checked);
    ui->serverSitesDedicatedOpenConnectPortNumber->setVisible(checked);
    showOrHideProtocolField();
    // Needed in both directions: ticking brings the port field into the verdict, and unticking the
    // last type brings up the notice.
    checkInputsValid();
}

void ServerSiteEntryWidget::on_serverSitesDedicatedWireGuardPortNumber_textChanged(QString)
{
    checkInputsValid();
}

void ServerSiteEntryWidget::on_serverSitesWireGuardSupported_toggled(bool checked)
{
    ui->serverSitesDedicatedWireGuardPortLabel->setVisible(checked);
    ui->serverSitesDedicatedWireGuardPortNumber->setVisible(checked);
    showOrHideProtocolField();
    checkInputsValid();
}
