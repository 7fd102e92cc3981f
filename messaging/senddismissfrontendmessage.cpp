/*
 * Packs one message id into a JSON object under a single key and reads it back, leaving the
 * number's form to JsonId.
 */
#include "senddismissfrontendmessage.h"

#include "messaging/jsonid.h"

const QString SendDismissFrontendMessage::JSONKEY_ID = QStringLiteral("id");

QJsonObject SendDismissFrontendMessage::toJsonMessage(unsigned long long id)
{
    return QJsonObject{{JSONKEY_ID, JsonId::write(id)}};
}

unsigned long long SendDismissFrontendMessage::fromJsonMessage(const QJsonObject& json)
{
    return JsonId::read(json, JSONKEY_ID);
}
