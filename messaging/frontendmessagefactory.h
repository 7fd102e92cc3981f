#pragma once

#include "engines/openvpn/bytecount.h"

#include <QJsonObject>
#include <QSharedPointer>

class ConnectionParameters;

// Rebuilds the values that messages to the front ends carry from their
// JSON objects, and writes the traffic counters. Keeps no state: a reader
// may make one for a single call.
class FrontendMessageFactory
{
public:
    virtual ~FrontendMessageFactory() = default;

    // Throws JsonMessageException for a malformed object.
    virtual ByteCount createByteCount(const QJsonObject& json) const;
    virtual QJsonObject toJsonMessage(const ByteCount& count) const;
    // The connection parameters of a back-end message; throws
    // JsonMessageException for a malformed object.
    virtual QSharedPointer<ConnectionParameters> createConnectionParameters(const QJsonObject& json) const;
};
