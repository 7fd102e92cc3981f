/*
 * Encodes back-end calls for a remote peer: each method picks a type string, builds the payload
 * and passes both to send(), which wraps them in a JsonBackendMessage and leaves framing and
 * emitting to the base class. VpnBackendJsonProtoMessageReceiver::dispatch() is the mirror image,
 * so a new call needs a type, a method here and a branch there. No method waits for or returns an
 * answer.
 */
#include "vpnbackendjsonprotomessagesender.h"

#include "messaging/backendmessagefactory.h"
#include "messaging/dismissfrontendmessage.h"
#include "messaging/jsonbackendmessage.h"
#include "messaging/passwordreplymessage.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnbackenderrormessage.h"

VpnBackendJsonProtoMessageSender::VpnBackendJsonProtoMessageSender(BackendMessageFactory& factory)
    : m_factory(factory)
{
}

void VpnBackendJsonProtoMessageSender::send(const QString& type, const QJsonObject& data)
{
    // The one point where type and payload are joined, so a change to the envelope belongs here
    // and not in the single calls.
    sendJsonDocument(JsonBackendMessage(type, data).toJsonDocument());
}

void VpnBackendJsonProtoMessageSender::sendError(const VpnBackendErrorMessage& message)
{
    send(JsonBackendMessage::TYPE_BACKEND_ERROR_MESSAGE, message.toJsonMessage());
}

void VpnBackendJsonProtoMessageSender::startVPN(const StartVpnMessage& message)
{
    send(JsonBackendMessage::TYPE_START_VPN_MESSAGE, message.toJsonMessage());
}

void VpnBackendJsonProtoMessageSender::skipCurrentOperation()
{
    // A call without arguments still carries a data object, only an empty one, so that all
    // messages have the same shape.
    send(JsonBackendMessage::TYPE_SKIP_CURRENT_OPERATION, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::abortConnection()
{
    send(JsonBackendMessage::TYPE_ABORT_CONNECTION, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::passwordReply(const PasswordReplyMessage& message)
{
    send(JsonBackendMessage::TYPE_PASSWORD_REPLY_MESSAGE, message.toJsonMessage());
}

void VpnBackendJsonProtoMessageSender::stopVPN()
{
    send(JsonBackendMessage::TYPE_STOP_VPN, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::setSystemNameServers(const DnsListEntry& entry)
{
    // The entry is converted by the factory, and the receiver rebuilds it with
    // createDnsListEntry() of its own factory; the two must agree on the format.
    send(JsonBackendMessage::TYPE_SET_SYSTEM_NAME_SERVERS, m_factory.toJsonMessage(entry));
}

void VpnBackendJsonProtoMessageSender::dismissFrontendMessage(unsigned long long id)
{
    // The bare id is wrapped in an object, as the payload must be a JSON object.
    send(JsonBackendMessage::TYPE_DISMISS_FRONTEND_MESSAGE, DismissFrontendMessage::toJsonMessage(id));
}

void VpnBackendJsonProtoMessageSender::refreshPublicIp()
{
    send(JsonBackendMessage::TYPE_REFRESH_PUBLIC_IP, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::resetDefaultConfig()
{
    send(JsonBackendMessage::TYPE_RESET_DEFAULT_CONFIG, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::updateServerList()
{
    send(JsonBackendMessage::TYPE_UPDATE_SERVER_LIST, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::dismissFirstLoginPage()
{
    // The type constant is worded differently from the method, but the receiver maps it back to
    // dismissFirstLoginPage().
    send(JsonBackendMessage::TYPE_DISMISS_FRONT_PAGE_LOGIN, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::logout()
{
    send(JsonBackendMessage::TYPE_LOGOUT_REQUESTED, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::loginRequested()
{
    send(JsonBackendMessage::TYPE_LOGIN_REQUESTED, QJsonObject());
}

void VpnBackendJsonProtoMessageSender::changeTapTunDriver()
{
    // As with logout and login, the type is named after an event while the receiver turns it into
    // a plain call.
    send(JsonBackendMessage::TYPE_TAPTUN_CHANGED, QJsonObject());
}
