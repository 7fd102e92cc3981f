/*
 * Turns JSON objects back into connection parameters, preferences and DNS list entries. Both
 * tunnel readers take the same path: an empty object goes to the null member, otherwise the tunnel
 * type's name selects the class whose own fromJsonMessage parses the whole object, and its result
 * is handed back unchanged.
 */
#include "backendmessagefactory.h"

#include "model/ipsecconnectionpreferences.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/nullconnectionpreferences.h"
#include "model/openconnectconnectionparameters.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionparameters.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"

const QString BackendMessageFactory::JSONKEY_TUNNELTYPE = QStringLiteral("tunneltype");

QSharedPointer<ConnectionParameters>
BackendMessageFactory::connectionParametersFromJsonMessage(const QJsonObject& json) const
{
    // This test comes before the key check, since an empty object has no tunnel type and would
    // otherwise be rejected.
    if (json.isEmpty()) {
        return NullConnectionParameters::fromJsonMessage(json);
    }
    if (!json.contains(JSONKEY_TUNNELTYPE)) {
        throw JsonMessageException();
    }
    // A value that is no text matches no name.
    const QString tunnelType = json.value(JSONKEY_TUNNELTYPE).toString();
    // Names are compared exactly, case included, so the sender must write the very spelling that
    // getName() gives here.
    if (tunnelType == TunnelType::OPENVPN243()->getName()) {
        return OpenVpnConnectionParameters::fromJsonMessage(json);
    }
    if (tunnelType == TunnelType::OPENCONNECT()->getName()) {
        return OpenConnectConnectionParameters::fromJsonMessage(json);
    }
    if (tunnelType == TunnelType::WIREGUARD()->getName()) {
        return WireGuardConnectionParameters::fromJsonMessage(json);
    }
    // An IPsec name ends here too, as this chain has no branch for it, while the one for
    // preferences does.
    throw JsonMessageException();
}

QSharedPointer<ConnectionPreferences>
BackendMessageFactory::connectionPreferencesFromJsonMessage(const QJsonObject& json) const
{
    if (json.isEmpty()) {
        return NullConnectionPreferences::fromJsonMessage(json);
    }
    // A filled object without the key is an error and is not read as the null member.
    if (!json.contains(JSONKEY_TUNNELTYPE)) {
        throw JsonMessageException();
    }
    // A value that is no text matches no name.
    const QString tunnelType = json.value(JSONKEY_TUNNELTYPE).toString();
    if (tunnelType == TunnelType::OPENVPN243()->getName()) {
        return OpenVpnConnectionPreferences::fromJsonMessage(json);
    }
    if (tunnelType == TunnelType::OPENCONNECT()->getName()) {
        return OpenConnectConnectionPreferences::fromJsonMessage(json);
    }
    if (tunnelType == TunnelType::WIREGUARD()->getName()) {
        return WireGuardConnectionPreferences::fromJsonMessage(json);
    }
    if (tunnelType == TunnelType::IPSEC()->getName()) {
        return IpSecConnectionPreferences::fromJsonMessage(json);
    }
    throw JsonMessageException();
}

DnsListEntry BackendMessageFactory::createDnsListEntry(const QJsonObject& json) const
{
    return DnsListEntry::fromJsonMessage(json);
}

QJsonObject BackendMessageFactory::toJsonMessage(const DnsListEntry& entry) const
{
    return entry.toJsonMessage();
}
