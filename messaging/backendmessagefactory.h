#pragma once

#include "model/dnslistentry.h"

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class ConnectionPreferences;

// Rebuilds the values that messages between front end and back end carry
// from their JSON objects, and writes the DNS list entry. Keeps no state: a
// reader may make one for a single call.
class BackendMessageFactory
{
public:
    virtual ~BackendMessageFactory() = default;

    // The empty object is the null member; otherwise "tunneltype" picks the
    // member that reads the object: OpenVPN, OpenConnect or WireGuard.
    // IPsec parameters travel as the empty object, so their name is no
    // member here. Throws JsonMessageException for a missing or unknown
    // tunnel type and for whatever the member rejects.
    virtual QSharedPointer<ConnectionParameters> connectionParametersFromJsonMessage(const QJsonObject& json) const;
    // The same for the preferences, where IpSec has a member of its own.
    virtual QSharedPointer<ConnectionPreferences> connectionPreferencesFromJsonMessage(const QJsonObject& json) const;
    // Throws JsonMessageException for a malformed entry.
    virtual DnsListEntry createDnsListEntry(const QJsonObject& json) const;
    virtual QJsonObject toJsonMessage(const DnsListEntry& entry) const;

    static const QString JSONKEY_TUNNELTYPE;
};
