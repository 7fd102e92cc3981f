/*
 * A dismissal is an object with one key, so id 7 travels as {"id":"7"} and reads back unchanged.
 */
#include "dismissfrontendmessage.h"

#include "messaging/jsonid.h"

const QString DismissFrontendMessage::JSONKEY_ID = QStringLiteral("id");

QJsonObject DismissFrontendMessage::toJsonMessage(unsigned long long id)
{
    return QJsonObject{{JSONKEY_ID, JsonId::write(id)}};
}

unsigned long long DismissFrontendMessage::fromJsonMessage(const QJsonObject& json)
{
    return JsonId::read(json, JSONKEY_ID);
}
