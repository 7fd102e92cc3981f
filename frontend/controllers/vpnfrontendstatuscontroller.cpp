/*
 * Fills the status screen of a connection from the back end's reports. initialize resets the
 * screen for a new attempt and stores its server site; each ConnectedState then goes through
 * onUpdateState, which updates status, addresses, ciphers, public IP and connection time in turn.
 * The last state and remote IP are remembered so that a click on the pin switch can redraw the
 * address area without a new report. Pins and favourites live in the settings and are reread from
 * there, so changes made on other screens appear with the next report.
 */
#include "vpnfrontendstatuscontroller.h"

#include "engines/openvpn/bytecount.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "messaging/connectedstate.h"
#include "model/connectionparameters.h"
#include "model/countrycode.h"
#include "model/formatsecondtohhmmss.h"
#include "model/guisettings.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QHostAddress>

// Compared exactly, case included, with the state string of a report, and also needed to enable
// the pin switch and start the refresh timer. A different spelling from the back end would count
// as not connected.
const QString VpnFrontendStatusController::CONNECTED = QStringLiteral("CONNECTED");
const QString VpnFrontendStatusController::COLOR_CONNECTED = QStringLiteral("#55ce33");
const QString VpnFrontendStatusController::COLOR_NOT_CONNECTED = QStringLiteral("#d91219");
const QString VpnFrontendStatusController::COLOR_STARTING = QStringLiteral("#6e7275");
const QString VpnFrontendStatusController::NOT_AVAILABLE = QStringLiteral("n/a");

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

VpnFrontendStatusController::VpnFrontendStatusController(QmlGuiStatusModel* model)
    : m_model(model)
{
}

VpnFrontendStatusController::~VpnFrontendStatusController()
{
    m_connectionTimeRefreshTimer.stop();
}

void VpnFrontendStatusController::setIntervalConnectionRefreshTime(int milliseconds)
{
    m_connectionTimeRefreshTimer.setInterval(milliseconds);
}

// With false the timer repeats until a state other than CONNECTED stops it; with true it fires
// once after each start, thus once per CONNECTED report.
void VpnFrontendStatusController::setSingleShotConnectionRefreshTime(bool singleShot)
{
    m_connectionTimeRefreshTimer.setSingleShot(singleShot);
}

// Stored unescaped; onPublicIp escapes it when it builds the link, so a new address shows from the
// next report on.
void VpnFrontendStatusController::setWhatIsMyIpWebUrl(const QString& url)
{
    m_whatIsMyIpUrl = url;
}

// Must run before the first report, since the later methods look up pins and favourites by the id
// of the site stored here. Null parameters are allowed and give a default site, UDP, empty names
// and no stealth or SSL marks.
void VpnFrontendStatusController::initialize(QSharedPointer<ConnectionParameters> parameters)
{
    // Forgets the previous connection before updateRemoteIp is called below: an empty state is not
    // CONNECTED, so the pin switch starts out disabled.
    m_lastState.clear();
    m_lastRemoteIp.clear();
    m_model->setTextPfsAndTlsVersion(QStringLiteral("n/a / n/a"));
    m_model->setToolTipPfsAndTlsVersion(QString());

    m_serverSite = parameters ? parameters->getServerSite() : HalvorenServerSite();
    GuiSettings settings;
    m_serverSite.refresh(settings);
    m_protocol = parameters ? parameters->getProtocol() : ServerSiteProperties::UDP;
    m_model->setTunnelTypeName(parameters ? parameters->getTunnelType().getName() : QString());

    const CountryCode* country = CountryCode::findByIsoCode(m_serverSite.getCountryCode());
    m_model->setFlag(country->getFlag());
    m_model->setFlagSvg(country->getFlagSvg());
    m_model->setCountry(country->getCountryName());
    m_model->setCity(m_serverSite.getCityName());
    m_model->setUpFavorite(m_serverSite.hasFavorite());

    const int mode = parameters ? parameters->getSecureTunnelMode() : ConnectionParameterInterface::SECURETUNNEL_NONE;
    m_model->setObsInfo(parameters && parameters->isCipherObfuscated());
    // The mode holds one value, so the stealth icon and the SSL info are never shown together.
    if (mode == ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS) {
        m_model->showStealthIcon();
    } else {
        m_model->hideStealthIcon();
    }
    m_model->showSSLInfo(mode == ConnectionParameterInterface::SECURETUNNEL_STUNNEL);

    m_model->setTextProtocol(ServerSiteProperties::protocolToString(m_protocol));
    // This is the configured cipher; cipherChanged overwrites it once a report names the
    // negotiated one.
    m_model->setTextCipher(parameters ? parameters->getCipherName() : QString());

    m_model->setTextStatus(NOT_AVAILABLE);
    m_model->setStatusColor(COLOR_STARTING);
    m_model->setIconColorFastatus(COLOR_STARTING);
    m_model->setTextLocalIp(NOT_AVAILABLE);
    // Needs m_serverSite to be set already. With no remote IP yet, the field shows the pinned
    // address, the dedicated one or "n/a", depending on the site.
    updateRemoteIp(m_lastState, m_lastRemoteIp);

    m_model->setTextPublicIp(NOT_AVAILABLE);
    m_model->setTextSent(NOT_AVAILABLE);
    m_model->setTextReceived(NOT_AVAILABLE);

    // A zero time with an invalid timestamp makes getConnectionSeconds return 0 until the first
    // report.
    m_connectionTime = 0;
    m_connectedAt = QDateTime();
    m_model->setTextConnectedFor(NOT_AVAILABLE);

    if (parameters && parameters->hasCipherAuthName()) {
        m_model->showHmacWidget();
        m_model->setTextHmac(parameters->getCipherAuthName());
    } else {
        m_model->hideHmacWidget();
    }
}

void VpnFrontendStatusController::onUpdateState(const ConnectedState& state)
{
    qDebug() << "StatusWidget::vpnConnectionState";
    // Both values have to be stored before refreshConnectionTime at the end, which computes the
    // shown time from them.
    m_connectionTime = state.getConnectionTime();
    m_connectedAt = state.getConnectedAtTimestamp();

    qDebug().noquote() << QStringLiteral("Connection Times updated: ") + QStringLiteral("connectionCount ")
            + QString::number(state.getConnectionCount()) + QStringLiteral(" , ") + QStringLiteral("connectedAt ")
            + state.getConnectedAtTimestamp().toString(Qt::ISODate) + QStringLiteral(" , ")
            + QStringLiteral("connectionTime ") + QString::number(state.getConnectionTime()) + QStringLiteral(" , ")
            + QStringLiteral("startedAt ") + state.getStartedAtTimestamp().toString(Qt::ISODate);
    qDebug().noquote() << QStringLiteral("State isStateChanged(): ") + boolText(state.isStateChanged());
    qDebug().noquote() << QStringLiteral("State isTlsCipherChange(): ") + boolText(state.isTlsCipherChange());
    qDebug().noquote() << QStringLiteral("State isDtlsCipherChange(): ") + boolText(state.isDtlsCipherChange());
    qDebug().noquote() << QStringLiteral("State updated: - ") + state.getState() + QStringLiteral(" , ")
            + state.getCause() + QStringLiteral(" , ") + state.getLocalIp() + QStringLiteral(" , ")
            + state.getRemoteIp();

    // Every update is handled in full, whatever changed.
    onUpdateState(state.getState(), state.getCause(), state.getLocalIp(), state.getRemoteIp(), state.getDnsName());

    qDebug().noquote() << QStringLiteral("TlsCipher changed - ") + QStringLiteral("isPfs=")
            + boolText(state.getIsPfs()) + QStringLiteral(" ") + state.getTlsVersion() + QStringLiteral(" ")
            + state.getCipherInfo();
    // The TLS and DTLS calls write the same label and text fields, so the later one wins: a report
    // with a DTLS version ends up showing "PFS / DTLS", one without it "PFS / TLS".
    tlsCipherChanged(state.getIsPfs(), state.getTlsVersion(), state.getCipherInfo());
    if (!state.getDtlsVersion().isEmpty()) {
        qDebug().noquote() << QStringLiteral("DTlsCipher changed - ") + state.getDtlsVersion() + QStringLiteral(" ")
                + state.getDtlsCipherInfo();
        dtlsCipherChanged(state.getIsPfs(), state.getDtlsVersion(), state.getDtlsCipherInfo());
    }
    onPublicIp(state);
    refreshConnectionTime();
}

// Handles the state and address part of a report. The unnamed second parameter, the cause, is not
// shown on the screen; it only reaches the log in the caller.
void VpnFrontendStatusController::onUpdateState(const QString& state, const QString&, const QString& localIp,
                                                const QString& remoteIp, const QString& dnsName)
{
    // Kept for on_pinServerIP_clicked, which has no report of its own to take them from.
    m_lastState = state;
    m_lastRemoteIp = remoteIp;
    // There is no middle ground here: a state that is still on its way to CONNECTED also gets the
    // "not connected" colour. The neutral starting colour comes from initialize alone.
    if (state != CONNECTED) {
        m_model->setStatusColor(COLOR_NOT_CONNECTED);
        m_model->setIconColorFastatus(COLOR_NOT_CONNECTED);
        m_connectionTimeRefreshTimer.stop();
    } else {
        m_model->setStatusColor(COLOR_CONNECTED);
        m_model->setIconColorFastatus(COLOR_CONNECTED);
        // Starting a running QTimer begins its interval anew, so each further CONNECTED report
        // postpones the next tick.
        m_connectionTimeRefreshTimer.start();
    }
    m_model->setTextStatus(state);
    m_model->setTextLocalIp(localIp.isEmpty() ? NOT_AVAILABLE : localIp);
    m_model->setDnsName(dnsName);
    updateRemoteIp(state, remoteIp);

    // A favourite changed elsewhere shows here too.
    GuiSettings settings;
    m_serverSite.refresh(settings);
    m_model->setUpFavorite(m_serverSite.hasFavorite());
}

// Chooses between three displays, in this order: a pin in the settings, a site without a dedicated
// IP, and a dedicated IP. A pin therefore wins even on a site that has a dedicated address. The
// pin is read from the settings directly, so a click shows at once without refreshing
// m_serverSite.
void VpnFrontendStatusController::updateRemoteIp(const QString& state, const QString& remoteIp)
{
    GuiSettings settings;
    const QString id = m_serverSite.getId();
    if (settings.hasPinnedIP(id)) {
        const QString pinned = settings.getPinnedIP(id).toString();
        const QString toolTip = QStringLiteral("VPN is using the pinned IP address %1.").arg(pinned);
        m_model->showPinServerIp();
        m_model->setPinServerIp(true);
        m_model->setToolTipPinServerIp(QStringLiteral("Disable pinned IP address."));
        m_model->setTextRemoteIpLabel(QStringLiteral("Pinned IP"));
        m_model->setToolTipRemoteIpLabel(toolTip);
        // The address in use takes precedence; the pinned one only fills in while none is
        // reported. The tool tip names the pinned address in either case.
        m_model->setTextRemoteIp(remoteIp.isEmpty() ? pinned : remoteIp);
        m_model->setToolTipRemoteIp(toolTip);
    } else if (!m_serverSite.hasDedicatedIp()) {
        const QString address = remoteIp.isEmpty() ? NOT_AVAILABLE : remoteIp;
        const QString toolTip = QStringLiteral("VPN is using a random IP address.");
        m_model->showPinServerIp();
        m_model->setPinServerIp(false);
        m_model->setToolTipPinServerIp(QStringLiteral("Pin VPN to IP address %1").arg(address));
        m_model->setTextRemoteIpLabel(QStringLiteral("Remote IP"));
        m_model->setToolTipRemoteIpLabel(toolTip);
        m_model->setTextRemoteIp(address);
        m_model->setToolTipRemoteIp(toolTip);
    } else {
        const QString toolTip = QStringLiteral("VPN is using a dedicated IP address.");
        // The switch is hidden rather than unchecked, as this case offers no choice of address.
        m_model->hidePinServerIp();
        m_model->setTextRemoteIpLabel(QStringLiteral("Dedicated IP"));
        m_model->setToolTipRemoteIpLabel(toolTip);
        m_model->setTextRemoteIp(remoteIp.isEmpty() ? m_serverSite.dedicatedIp() : remoteIp);
        m_model->setToolTipRemoteIp(toolTip);
    }

    // Has to follow the branches above, because it replaces the switch's tool tip they have set.
    // Without a connection "Pin VPN to IP address n/a" would otherwise remain.
    if (state != CONNECTED) {
        m_model->setEnablePinServerIp(false);
        m_model->setToolTipPinServerIp(QStringLiteral("IP address pinning is available when VPN is connected."));
    } else {
        m_model->setEnablePinServerIp(true);
    }
}

// Shared by the TLS and DTLS variants, which differ only in the label. The PFS part has three
// values: "Yes", "No" when a cipher is known but lacks PFS, and "n/a" when no cipher has been
// reported. PFS with version "TLSv1.3" gives "Yes / TLSv1.3".
void VpnFrontendStatusController::cipherChanged(const QString& label, bool isPfs, const QString& version,
                                                const QString& cipherText)
{
    QString pfs;
    if (isPfs) {
        pfs = QStringLiteral("Yes");
    } else if (!cipherText.isEmpty()) {
        pfs = QStringLiteral("No");
    } else {
        pfs = NOT_AVAILABLE;
    }
    // An empty cipherText clears the tool tip, so the cipher of an earlier report does not linger.
    m_model->setToolTipPfsAndTlsVersion(isPfs || !cipherText.isEmpty() ? cipherText : QString());
    if (!cipherText.isEmpty()) {
        // The negotiated cipher replaces the configured one.
        m_model->setTextCipher(cipherText);
    }
    m_model->setTextPfsAndTlsLabel(label);
    m_model->setTextPfsAndTlsVersion(pfs + QStringLiteral(" / ") + version);
}

void VpnFrontendStatusController::tlsCipherChanged(bool isPfs, const QString& version, const QString& cipherText)
{
    cipherChanged(QStringLiteral("PFS / TLS"), isPfs, version, cipherText);
}

void VpnFrontendStatusController::dtlsCipherChanged(bool isPfs, const QString& version, const QString& cipherText)
{
    cipherChanged(QStringLiteral("PFS / DTLS"), isPfs, version, cipherText);
}

// A verified public IP takes precedence over the detection state and shows a link; otherwise the
// detection state decides the text.
void VpnFrontendStatusController::onPublicIp(const ConnectedState& state)
{
    m_model->setTextPublicIp(QString());
    if (state.isPublicIpVerified()) {
        // Escaping keeps quotes and ampersands in the address from breaking the href attribute.
        // arg() is applied to the opening tag alone, before the rest is appended.
        m_model->setTextPublicIp(QStringLiteral("<a href=\"%1\" style=\"color: #FFFFFF\">")
                                     .arg(m_whatIsMyIpUrl.toHtmlEscaped())
                                 + QStringLiteral("Verified") + QStringLiteral("</a>"));
        return;
    }
    using Detection = ConnectedState::PublicIpDetectionState;
    switch (state.getPublicIpDetectionState()) {
    case Detection::Detecting: {
        // A cycle below zero would give a negative count.
        const int dots = ((state.getDetectionCycle() % 4) + 4) % 4;
        // The dots advance with the detection cycle and wrap after three: cycle 3 gives three, 4
        // none, 5 one. Cycle -1 gives -1 % 4 = -1, plus 4 is 3, so three dots.
        m_model->setTextPublicIp(QStringLiteral("Detecting") + QString(dots, QLatin1Char('.')));
        m_model->setToolTipPublicIp(QStringLiteral("Detecting"));
        break;
    }
    case Detection::Failed:
        m_model->setTextPublicIp(NOT_AVAILABLE);
        m_model->setToolTipPublicIp(QStringLiteral("Please try again."));
        break;
    case Detection::Detected: {
        const QString address = state.getDetectedPublicIpAddress().toString();
        m_model->setTextPublicIp(address);
        m_model->setToolTipPublicIp(address);
        break;
    }
    default:
        m_model->setTextPublicIp(NOT_AVAILABLE);
        m_model->setToolTipPublicIp(NOT_AVAILABLE);
        break;
    }
}

void VpnFrontendStatusController::refreshConnectionTime()
{
    m_model->setTextConnectedFor(FormatSecondToHHMMSS(getConnectionSeconds()).toString());
}

qint64 VpnFrontendStatusController::getConnectionSeconds()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock was set back: count from now.
    if (m_connectedAt.isValid() && m_connectedAt > now) {
        // The member is moved, not a local copy, so later calls go on counting from this moment
        // until the next report brings its own timestamp.
        m_connectedAt = now;
    }
    if (m_connectedAt.isValid()) {
        return m_connectionTime + m_connectedAt.msecsTo(now);
    }
    // Without a valid start time there is nothing to add, so the stored time is returned unchanged
    // and does not grow between reports.
    return m_connectionTime;
}

void VpnFrontendStatusController::onUpdateByteCount(ByteCount bytes)
{
    m_model->setTextSent(bytes.bytesSent());
    m_model->setTextReceived(bytes.bytesReceived());
}

void VpnFrontendStatusController::on_pinServerIP_clicked()
{
    {
        // The settings object lives in its own block, so it is gone before updateRemoteIp opens
        // another one to read the pin back.
        GuiSettings settings;
        const QString id = m_serverSite.getId();
        if (m_model->isCheckedPinServerIP()) {
            // The address to pin is taken from the text on the screen, so the remote IP field must
            // hold a plain address, without decoration.
            settings.setPinnedIP(id, QHostAddress(m_model->getRemoteIpText()));
            settings.setHasPinnedIP(id, true);
        } else {
            // Unpinning only clears the flag; the stored address is not touched here.
            settings.setHasPinnedIP(id, false);
        }
    }
    // Redraws label, tool tips and address for the new choice, using the remembered state and IP
    // of the last report.
    updateRemoteIp(m_lastState, m_lastRemoteIp);
}

// Writes the settings only. The mark on the screen follows with the next report, when
// onUpdateState refreshes the site.
void VpnFrontendStatusController::setFavorite(bool favorite)
{
    GuiSettings settings;
    const QString id = m_serverSite.getId();
    if (favorite) {
        settings.setHasFavorite(id);
    } else {
        settings.forgetHasFavorite(id);
    }
}
