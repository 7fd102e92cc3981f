/*
 * Forwards each conversion to the value type's own JSON code, which keeps the format there and
 * lets a subclass replace a single one.
 */
#include "frontendmessagefactory.h"

#include "model/connectionparameters.h"

ByteCount FrontendMessageFactory::createByteCount(const QJsonObject& json) const
{
    return ByteCount::fromJsonMessage(json);
}

QJsonObject FrontendMessageFactory::toJsonMessage(const ByteCount& count) const
{
    return count.toJsonMessage();
}

QSharedPointer<ConnectionParameters> FrontendMessageFactory::createConnectionParameters(const QJsonObject& json) const
{
    return ConnectionParameters::fromJsonMessage(json);
}
