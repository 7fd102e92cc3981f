#pragma once

#include "model/abstractexception.h"

#include <QJsonObject>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class FrontendMessageFactory;

// Base of every message from the back end to the front ends: an id, by which
// a shown message can later be dismissed, and the parameters of the
// connection it is about.
class VpnFrontendMessage
{
public:
    // Takes the next id of the process.
    explicit VpnFrontendMessage(QSharedPointer<ConnectionParameters> parameters);
    VpnFrontendMessage(QSharedPointer<ConnectionParameters> parameters, unsigned long long id);
    virtual ~VpnFrontendMessage() = default;
    VpnFrontendMessage(const VpnFrontendMessage&) = default;
    VpnFrontendMessage& operator=(const VpnFrontendMessage&) = default;

    unsigned long long getId() const { return m_id; }
    QSharedPointer<ConnectionParameters> getConnectionParameters() const { return m_parameters; }

    // Inserts "parameters" and "id" into the object a message is building.
    void toJsonMessage(QJsonObject& json) const;
    // The base of a received message, with the id that arrived. Throws
    // JsonMessageException "Json malformed" for a missing key or an id that
    // is no unsigned decimal text.
    static VpnFrontendMessage fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    // The counter's value, then the counter grows by one. Event-loop thread
    // only: the counter has no lock.
    static unsigned long long generateEventId();

    static const QString JSONKEY_PARAMETERS;
    static const QString JSONKEY_ID;

    // Starts at 0 with the process; separate from the back-end messages' one.
    static unsigned long long globalEventId;

private:
    QSharedPointer<ConnectionParameters> m_parameters;
    unsigned long long m_id;
};

class VpnFrontendMessageException : public AbstractException
{
public:
    explicit VpnFrontendMessageException(const QString& message)
        : AbstractException(message)
    {
    }
};
