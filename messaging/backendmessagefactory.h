#pragma once

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

class ConnectionPreferences;

// Rebuilds the values that messages to the back end carry from their JSON
// objects. Keeps no state: a reader may make one for a single call.
class BackendMessageFactory
{
public:
    virtual ~BackendMessageFactory() = default;

    // The empty object is the null member; otherwise "tunneltype" picks the
    // member that reads the object. Throws JsonMessageException for a
    // missing or unknown tunnel type and for whatever the member rejects.
    virtual QSharedPointer<ConnectionPreferences> connectionPreferencesFromJsonMessage(const QJsonObject& json) const;

    static const QString JSONKEY_TUNNELTYPE;
};
