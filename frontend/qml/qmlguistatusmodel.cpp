/*
 * Keeps the values that the status screens show and tells QML about each write. Data comes in
 * through the setters, which store a value and then emit the notify signal of its property, so
 * that bindings read the getter again. Clicks go the other way: they are passed to the controller
 * or leave as signals. The constructor creates the controller and then ties its timer to the slot
 * that asks it for a new connection time.
 */
#include "qmlguistatusmodel.h"

#include "frontend/controllers/vpnfrontendstatuscontroller.h"

#include <QTimer>

// The controller is the first member declared, so it is created before the strings and flags
// exist. Its constructor gets the address of a model that is only part built: a setter called from
// there would write to a member not yet constructed.
QmlGuiStatusModel::QmlGuiStatusModel(const QString& whatIsMyIpUrl, QObject* parent)
    : QObject(parent)
    , m_controller(QSharedPointer<VpnFrontendStatusController>::create(this))
    , m_whatIsMyIpUrl(whatIsMyIpUrl)
{
    m_controller->setIntervalConnectionRefreshTime(1000);
    // With single shot off the timer keeps firing and each timeout leads to one refresh; as a
    // single shot, the connection time would stand still after the first.
    m_controller->setSingleShotConnectionRefreshTime(false);
    // With this as the receiver, Qt drops the connection when the model is destroyed, so a
    // controller kept alive by another shared pointer cannot reach a dead model through the timer.
    connect(m_controller->getConnectionTimeRefreshTimer(), &QTimer::timeout, this,
            &QmlGuiStatusModel::refreshConnectionTime);
    m_controller->setWhatIsMyIpWebUrl(whatIsMyIpUrl);
}

QmlGuiStatusModel::~QmlGuiStatusModel() = default;

void QmlGuiStatusModel::setTextLocalIp(const QString& value)
{
    // The store comes before the signal in every setter here: a directly connected binding runs
    // inside the emit and reads the getter at once, so the reverse order would give it the old
    // value.
    m_localIp = value;
    emit localIPChanged();
}

void QmlGuiStatusModel::setCity(const QString& value)
{
    m_city = value;
    emit cityChanged();
}

void QmlGuiStatusModel::setCountry(const QString& value)
{
    m_country = value;
    emit countryChanged();
}

void QmlGuiStatusModel::setFlag(const QString& value)
{
    m_flag = value;
    emit flagChanged();
}

void QmlGuiStatusModel::setFlagSvg(const QString& value)
{
    m_flagSvg = value;
    // Shares its signal with setFlag, so a write to either makes bindings on both flag and flagSvg
    // read again.
    emit flagChanged();
}

void QmlGuiStatusModel::setObsInfo(bool value)
{
    m_isObsTCP = value;
    emit isObsTCPChanged();
}

void QmlGuiStatusModel::showSSLInfo(bool value)
{
    m_isSSLConnection = value;
    emit isSSLConnectionChanged();
}

void QmlGuiStatusModel::setTextProtocol(const QString& value)
{
    m_protocol = value;
    emit protocolChanged();
}

void QmlGuiStatusModel::setTextCipher(const QString& value)
{
    m_cipher = value;
    emit cipherChanged();
}

void QmlGuiStatusModel::setTextStatus(const QString& value)
{
    m_statusText = value;
    emit statusTextChanged();
}

void QmlGuiStatusModel::setStatusColor(const QString& value)
{
    m_statusColor = value;
    emit statusColorChanged();
}

void QmlGuiStatusModel::setIconColorFastatus(const QString& value)
{
    m_statusIconColor = value;
    emit statusIconColorChanged();
}

void QmlGuiStatusModel::setTextPublicIp(const QString& value)
{
    m_publicIp = value;
    emit publicIpChanged();
}

void QmlGuiStatusModel::setTextSent(const QString& value)
{
    m_sentByte = value;
    emit sendByteChanged();
}

void QmlGuiStatusModel::setTextReceived(const QString& value)
{
    m_receivedByte = value;
    emit receivedByteChanged();
}

void QmlGuiStatusModel::setTextConnectedFor(const QString& value)
{
    m_connectedFor = value;
    emit connectedForChanged();
}

void QmlGuiStatusModel::setTextHmac(const QString& value)
{
    m_textHmac = value;
    emit textHmacChanged();
}

void QmlGuiStatusModel::setEnablePinServerIp(bool value)
{
    m_enablePinServerIp = value;
    emit enablePinServerIpChanged();
}

void QmlGuiStatusModel::setPinServerIp(bool value)
{
    m_checkedPin = value;
    emit checkedPinChanged();
}

void QmlGuiStatusModel::setToolTipPinServerIp(const QString& value)
{
    m_toolTipPinServerIp = value;
    emit toolTipPinServerIpChanged();
}

void QmlGuiStatusModel::setToolTipRemoteIpLabel(const QString& value)
{
    m_toolTipRemoteIpLabel = value;
    emit toolTipRemoteIpLabelChanged();
}

void QmlGuiStatusModel::setTextRemoteIpLabel(const QString& value)
{
    m_remoteIpLabel = value;
    emit remoteIpLabelChanged();
}

void QmlGuiStatusModel::setToolTipRemoteIp(const QString& value)
{
    m_toolTipRemoteIp = value;
    emit toolTipRemoteIpChanged();
}

void QmlGuiStatusModel::setTextRemoteIp(const QString& value)
{
    m_remoteIpText = value;
    emit remoteIpTextChanged();
}

void QmlGuiStatusModel::setToolTipPublicIp(const QString& value)
{
    m_toolTipPublicIp = value;
    emit toolTipPublicIpChanged();
}

void QmlGuiStatusModel::setTextPfsAndTlsVersion(const QString& value)
{
    m_pfsAndTlsText = value;
    emit pfsAndTlsTextChanged();
}

void QmlGuiStatusModel::setToolTipPfsAndTlsVersion(const QString& value)
{
    m_pfsAndTlsToolTip = value;
    emit pfsAndTlsToolTipChanged();
}

void QmlGuiStatusModel::setTextPfsAndTlsLabel(const QString& value)
{
    m_pfsAndTlsLabel = value;
    emit pfsAndTlsLabelChanged();
}

void QmlGuiStatusModel::setTunnelTypeName(const QString& value)
{
    m_tunnelTypeName = value;
    emit tunnelTypeNameChanged();
}

void QmlGuiStatusModel::setShowStatusDrawer(bool value)
{
    m_showStatusDrawer = value;
    emit showStatusDrawerChanged();
}

void QmlGuiStatusModel::setDnsName(const QString& value)
{
    m_dnsName = value;
    emit dnsNameChanged();
}

void QmlGuiStatusModel::setUpFavorite(bool value)
{
    m_favorite = value;
    emit favoriteChanged();
}

void QmlGuiStatusModel::showStealthIcon()
{
    m_stealthIcon = true;
    emit stealthIconChanged();
}

void QmlGuiStatusModel::hideStealthIcon()
{
    m_stealthIcon = false;
    emit stealthIconChanged();
}

void QmlGuiStatusModel::showHmacWidget()
{
    m_enableHmacWidget = true;
    emit enableHmacWidgetChanged();
}

void QmlGuiStatusModel::hideHmacWidget()
{
    m_enableHmacWidget = false;
    emit enableHmacWidgetChanged();
}

void QmlGuiStatusModel::showPinServerIp()
{
    m_showPinServer = true;
    emit showPinServerChanged();
}

void QmlGuiStatusModel::hidePinServerIp()
{
    // Only the visibility changes; checkedPin and enablePinServerIp keep their values for the next
    // showPinServerIp.
    m_showPinServer = false;
    emit showPinServerChanged();
}

void QmlGuiStatusModel::emitStopOpenVpn()
{
    emit stopOpenVpn();
}

void QmlGuiStatusModel::emitRefreshPublicIp()
{
    emit refreshPublicIp();
}

void QmlGuiStatusModel::on_pinServerIP_clicked()
{
    // Flipped before the call, so that the controller, if it asks isCheckedPinServerIP, gets the
    // state after the click: false becomes true, and a second click makes it false again.
    m_checkedPin = !m_checkedPin;
    m_controller->on_pinServerIP_clicked();
}

void QmlGuiStatusModel::setServerAsFavorite()
{
    m_controller->setFavorite(true);
}

void QmlGuiStatusModel::unsetServerAsFavorite()
{
    m_controller->setFavorite(false);
}

void QmlGuiStatusModel::refreshConnectionTime()
{
    // Runs at each timeout of the controller's timer, and can also be called directly for a
    // refresh between ticks.
    m_controller->refreshConnectionTime();
}
