#pragma once

#include "model/abstractexception.h"

#include <QJsonObject>
#include <QString>

// Base of every message from a front end to the back end: an id only.
class VpnBackendMessage
{
public:
    // Takes the next id of the process.
    VpnBackendMessage();
    // Keeps the id and leaves the counter alone.
    explicit VpnBackendMessage(unsigned long long id);
    virtual ~VpnBackendMessage() = default;
    VpnBackendMessage(const VpnBackendMessage&) = default;
    VpnBackendMessage& operator=(const VpnBackendMessage&) = default;

    unsigned long long getId() const { return m_id; }

    // Inserts "id" into the object a message is building.
    void toJsonMessage(QJsonObject& json) const;
    // Throws JsonMessageException "Json malformed" for a missing "id" or one
    // that is no unsigned decimal text (a JSON number included).
    static VpnBackendMessage fromJsonMessage(const QJsonObject& json);

    // The counter's value, then the counter grows by one. Event-loop thread
    // only: the counter has no lock.
    static unsigned long long generateEventId();

    static const QString JSONKEY_ID;

    // Starts at 0 with the process; separate from the front-end messages' one.
    static unsigned long long globalEventId;

private:
    unsigned long long m_id;
};

class VpnBackendMessageException : public AbstractException
{
public:
    explicit VpnBackendMessageException(const QString& message)
        : AbstractException(message)
    {
    }
};
