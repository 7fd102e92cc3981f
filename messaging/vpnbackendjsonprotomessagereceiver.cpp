/*
 * Decodes the calls a front end has sent: the base class collects incoming data and passes
 * complete messages to dispatch(), which picks the VpnBackend method by the type string and parses
 * the payload where the call has one. The type names and payload formats must match those written
 * by VpnBackendJsonProtoMessageSender. Closing is only signalled, since this class has no access
 * to the socket.
 */
#include "vpnbackendjsonprotomessagereceiver.h"

#include "messaging/backendmessagefactory.h"
#include "messaging/dismissfrontendmessage.h"
#include "messaging/passwordreplymessage.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnbackenderrormessage.h"

// 8 * 1024 * 1024. StreamSocketMessageSender passes it as the limit for its receiver.
const int VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH = 8388608;

VpnBackendJsonProtoMessageReceiver::VpnBackendJsonProtoMessageReceiver(VpnBackend& backend, int maxBufferLength,
                                                                       BackendMessageFactory& factory)
    : JsonProtoMessageReceiver<JsonBackendMessage>(maxBufferLength)
    , m_backend(backend)
    , m_factory(factory)
{
}

void VpnBackendJsonProtoMessageReceiver::closeConnection()
{
    // The owner must connect to this signal for anything to close; StreamSocketMessageSender ties
    // it to its disconnect().
    emit closeConnectionSignal();
}

// Returns whether the type was known, not whether the back end succeeded. Runs the back-end call
// before returning, so the call has finished by then.
bool VpnBackendJsonProtoMessageReceiver::dispatch(const JsonBackendMessage& message)
{
    const QString& type = message.getType();
    const QJsonObject& data = message.getBackendMessage();
    if (type == JsonBackendMessage::TYPE_BACKEND_ERROR_MESSAGE) {
        // The payload is parsed in full before the back end is called, so a parse that throws
        // leaves the back end untouched. The same holds for the other branches with a payload.
        m_backend.sendError(VpnBackendErrorMessage::fromJsonMessage(data));
    } else if (type == JsonBackendMessage::TYPE_START_VPN_MESSAGE) {
        // The factory is needed here and for the name servers because it creates the objects
        // inside the payload.
        m_backend.startVPN(StartVpnMessage::fromJsonMessage(m_factory, data));
    } else if (type == JsonBackendMessage::TYPE_SKIP_CURRENT_OPERATION) {
        // Calls without arguments ignore whatever data came along.
        m_backend.skipCurrentOperation();
    } else if (type == JsonBackendMessage::TYPE_ABORT_CONNECTION) {
        m_backend.abortConnection();
    } else if (type == JsonBackendMessage::TYPE_PASSWORD_REPLY_MESSAGE) {
        m_backend.passwordReply(PasswordReplyMessage::fromJsonMessage(data));
    } else if (type == JsonBackendMessage::TYPE_STOP_VPN) {
        m_backend.stopVPN();
    } else if (type == JsonBackendMessage::TYPE_SET_SYSTEM_NAME_SERVERS) {
        m_backend.setSystemNameServers(m_factory.createDnsListEntry(data));
    } else if (type == JsonBackendMessage::TYPE_DISMISS_FRONTEND_MESSAGE) {
        m_backend.dismissFrontendMessage(DismissFrontendMessage::fromJsonMessage(data));
    } else if (type == JsonBackendMessage::TYPE_REFRESH_PUBLIC_IP) {
        m_backend.refreshPublicIp();
    } else if (type == JsonBackendMessage::TYPE_RESET_DEFAULT_CONFIG) {
        m_backend.resetDefaultConfig();
    } else if (type == JsonBackendMessage::TYPE_UPDATE_SERVER_LIST) {
        m_backend.updateServerList();
    } else if (type == JsonBackendMessage::TYPE_DISMISS_FRONT_PAGE_LOGIN) {
        m_backend.dismissFirstLoginPage();
    } else if (type == JsonBackendMessage::TYPE_LOGOUT_REQUESTED) {
        m_backend.logout();
    } else if (type == JsonBackendMessage::TYPE_LOGIN_REQUESTED) {
        m_backend.loginRequested();
    } else if (type == JsonBackendMessage::TYPE_TAPTUN_CHANGED) {
        m_backend.changeTapTunDriver();
    } else {
        // An unknown type reaches no back-end method; the base class learns of it through this
        // result.
        return false;
    }
    return true;
}
