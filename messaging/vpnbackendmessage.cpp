/*
 * Numbers back-end messages from a process-wide counter and carries the id to and from JSON
 * through JsonId.
 */
#include "vpnbackendmessage.h"

#include "messaging/jsonid.h"

const QString VpnBackendMessage::JSONKEY_ID = QStringLiteral("id");

unsigned long long VpnBackendMessage::globalEventId = 0;

VpnBackendMessage::VpnBackendMessage()
    : m_id(generateEventId())
{
}

VpnBackendMessage::VpnBackendMessage(unsigned long long id)
    : m_id(id)
{
}

unsigned long long VpnBackendMessage::generateEventId()
{
    return globalEventId++;
}

void VpnBackendMessage::toJsonMessage(QJsonObject& json) const
{
    json.insert(JSONKEY_ID, JsonId::write(m_id));
}

// Goes through the id constructor, so reading a message uses up no number of this process.
VpnBackendMessage VpnBackendMessage::fromJsonMessage(const QJsonObject& json)
{
    return VpnBackendMessage(JsonId::read(json, JSONKEY_ID));
}
