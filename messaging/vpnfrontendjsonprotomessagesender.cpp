/*
 * Serialises calls on the front-end interface into typed JSON messages. Each override obtains a
 * JSON object for its argument, pairs it with a type constant from JsonFrontendMessage and hands
 * both to send(), which wraps them in one document for the base class to pass on. The type is what
 * tells payloads apart at the other end, so an override and its constant have to stay matched.
 * This class adds no state beyond a reference to the factory.
 */
#include "vpnfrontendjsonprotomessagesender.h"

#include "messaging/advertisementmessage.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/jsonfrontendmessage.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/senddismissfrontendmessage.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "messaging/vpnterminationreport.h"

// The factory is held by reference, so it has to outlive this sender.
VpnFrontendJsonProtoMessageSender::VpnFrontendJsonProtoMessageSender(FrontendMessageFactory& factory)
    : m_factory(factory)
{
}

void VpnFrontendJsonProtoMessageSender::send(const QString& type, const QJsonObject& data)
{
    sendJsonDocument(JsonFrontendMessage(type, data).toJsonDocument());
}

void VpnFrontendJsonProtoMessageSender::vpnDisconnectedState(const DisconnectedState& state)
{
    send(JsonFrontendMessage::TYPE_DISCONNECTED_STATE, state.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::vpnStartupProgress(const VpnStartupProgress& progress)
{
    // The payload is complete before send() starts: a state outside the list throws in
    // toJsonMessage() and nothing goes out.
    send(JsonFrontendMessage::TYPE_STARTUP_PROGRESS, progress.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::vpnStartupResult(const VpnStartupResult& result)
{
    send(JsonFrontendMessage::TYPE_STARTUP_RESULT, result.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::vpnConnectionState(const ConnectedState& state)
{
    send(JsonFrontendMessage::TYPE_CONNECTION_STATE, state.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::error(const VpnFrontendErrorMessage& message)
{
    send(JsonFrontendMessage::TYPE_ERROR_MESSAGE, message.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::fatalError(const VpnFrontendErrorMessage& message)
{
    // The receiver picks error or fatalError by the message's own flag.
    send(JsonFrontendMessage::TYPE_ERROR_MESSAGE, message.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::vpnTerminated(const VpnTerminationReport& report)
{
    send(JsonFrontendMessage::TYPE_VPN_TERMINATED, report.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::dismissFrontendMessage(unsigned long long id)
{
    // This has to be the id the shown message was sent with, as its getId() returned it.
    send(JsonFrontendMessage::TYPE_DISMISS_FRONTEND_MESSAGE, SendDismissFrontendMessage::toJsonMessage(id));
}

void VpnFrontendJsonProtoMessageSender::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    send(JsonFrontendMessage::TYPE_PASSWORD_REQUEST, request.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::byteCount(const ByteCount& count)
{
    // The factory builds this payload, where the other overrides use the argument or a message
    // class; it is the one use of m_factory here.
    send(JsonFrontendMessage::TYPE_BYTE_COUNT, m_factory.toJsonMessage(count));
}

void VpnFrontendJsonProtoMessageSender::newConfigDownloaded(const NewConfigDownloadedMessage& message)
{
    send(JsonFrontendMessage::TYPE_NEW_CONFIG_DOWNLOADED, message.toJsonMessage());
}

void VpnFrontendJsonProtoMessageSender::advertisement(const AdvertisementMessage& message)
{
    send(JsonFrontendMessage::TYPE_ADVERTISEMENT, message.toJsonMessage());
}
