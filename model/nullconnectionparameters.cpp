/*
 * Answers every connection question with a neutral value, so code holding connection parameters
 * can run before a choice is made without testing for null. The objects have no fields of their
 * own, so any two are interchangeable and refreshing or changing the server has no effect.
 */
#include "nullconnectionparameters.h"

#include "backend/nullvpnstartupsupport.h"
#include "config/backendsettings.h"
#include "engines/openvpn/nullhandler.h"
#include "messaging/vpnstartupprogress.h"
#include "model/jsonmessageexception.h"
#include "model/tunneltype.h"

#include <QSettings>

void NullConnectionParameters::refreshServerSite(Settings&) {}

QString NullConnectionParameters::getCipherName() const
{
    return QStringLiteral("n/a");
}

const TunnelType& NullConnectionParameters::getTunnelType() const
{
    return *TunnelType::WIREGUARD();
}

QJsonObject NullConnectionParameters::toJsonMessage() const
{
    return QJsonObject();
}

void NullConnectionParameters::writeToSettings(BackendSettings& settings) const
{
    settings.saveConnectionParameters(this);
}

// Writes no values; the call to removeSavedConnection is all that saving amounts to here.
void NullConnectionParameters::writeTo(QSettings& settings) const
{
    removeSavedConnection(settings);
}

bool NullConnectionParameters::getManageRouteProgramCheck() const
{
    return false;
}

QSharedPointer<ConnectionParameters> NullConnectionParameters::withManageRouteProgramCheck(bool) const
{
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters());
}

VpnStartupSupport* NullConnectionParameters::createVpnStartupSupport(OsAbstraction&) const
{
    // Allocates a new object on each call and keeps no pointer to it.
    return new NullVpnStartupSupport();
}

HalvorenServerSite NullConnectionParameters::getServerSite() const
{
    return HalvorenServerSite();
}

QString NullConnectionParameters::getConnectionInfo() const
{
    return QString();
}

// This text and the starting text are the generic ones, even though getTunnelType answers
// WireGuard.
QString NullConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_GENERIC_VPN_ENVIRONMENT;
}

QString NullConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::GENERIC_VPN_STARTING;
}

QSharedPointer<OpenVpnLifeCycleHandler> NullConnectionParameters::createCipherHandler(VpnStateTracker&) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler());
}

QList<QString> NullConnectionParameters::getHostNamesList() const
{
    return {};
}

// The new site is dropped, so getServerSite still returns a default-constructed one; using a real
// site takes parameters of another kind.
void NullConnectionParameters::changeServer(const HalvorenServerSite&) {}

QSharedPointer<ConnectionParameters> NullConnectionParameters::fromJsonMessage(const QJsonObject& json)
{
    // The counterpart of toJsonMessage: {} is accepted, while an object with even one key is
    // rejected rather than having its content silently lost.
    if (!json.isEmpty()) {
        throw JsonMessageException();
    }
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters());
}

NullConnectionParameters* NullConnectionParametersFactory::create()
{
    return new NullConnectionParameters();
}
