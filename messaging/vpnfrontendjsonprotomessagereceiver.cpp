/*
 * Turns received JSON messages back into VpnFrontend calls, the counterpart of a sender that
 * writes them. The base class is handed the buffer limit, and dispatch picks the parser by the
 * message's type name and passes the result to the front end. Parsers get the factory to build the
 * objects a message contains. Closing is only announced by a signal.
 */
#include "vpnfrontendjsonprotomessagereceiver.h"

#include "messaging/advertisementmessage.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/senddismissfrontendmessage.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "messaging/vpnterminationreport.h"

// Equals 8 * 1024 * 1024. The constructor does not apply it by itself; the limit in force is the
// one the caller passes.
const int VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH = 8388608;

// The front end is held by reference, VpnFrontend being abstract, so it must outlive this
// receiver.
VpnFrontendJsonProtoMessageReceiver::VpnFrontendJsonProtoMessageReceiver(VpnFrontend& frontend,
                                                                         int maxBufferLength,
                                                                         FrontendMessageFactory& factory)
    : JsonProtoMessageReceiver<JsonFrontendMessage>(maxBufferLength)
    , m_frontend(frontend)
    , m_factory(factory)
{
}

// Closes nothing itself: whoever is connected to the signal has to act on it.
void VpnFrontendJsonProtoMessageReceiver::closeConnection()
{
    emit closeConnectionSignal();
}

// In each branch the payload is parsed in full before the front end is called, so a parser that
// throws leaves the front end untouched; the exception passes through to the caller. A new message
// type needs a branch here, otherwise the result is false.
bool VpnFrontendJsonProtoMessageReceiver::dispatch(const JsonFrontendMessage& message)
{
    const QString& type = message.getType();
    const QJsonObject& data = message.getFrontendMessage();
    if (type == JsonFrontendMessage::TYPE_DISCONNECTED_STATE) {
        m_frontend.vpnDisconnectedState(DisconnectedState::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_STARTUP_PROGRESS) {
        m_frontend.vpnStartupProgress(VpnStartupProgress::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_STARTUP_RESULT) {
        m_frontend.vpnStartupResult(VpnStartupResult::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_CONNECTION_STATE) {
        m_frontend.vpnConnectionState(ConnectedState::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_ERROR_MESSAGE) {
        // The flag inside decides, not the operation that sent it.
        const VpnFrontendErrorMessage error = VpnFrontendErrorMessage::fromJsonMessage(data, m_factory);
        if (error.isVpnFatal()) {
            m_frontend.fatalError(error);
        } else {
            m_frontend.error(error);
        }
    } else if (type == JsonFrontendMessage::TYPE_VPN_TERMINATED) {
        m_frontend.vpnTerminated(VpnTerminationReport::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_DISMISS_FRONTEND_MESSAGE) {
        // Only the id is carried, so the front end gets a plain number and no message object.
        m_frontend.dismissFrontendMessage(SendDismissFrontendMessage::fromJsonMessage(data));
    } else if (type == JsonFrontendMessage::TYPE_PASSWORD_REQUEST) {
        m_frontend.vpnPasswordRequest(PasswordRequestMessage::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_BYTE_COUNT) {
        // The factory creates the object, so it decides which concrete byte count the front end
        // receives.
        m_frontend.byteCount(m_factory.createByteCount(data));
    } else if (type == JsonFrontendMessage::TYPE_NEW_CONFIG_DOWNLOADED) {
        m_frontend.newConfigDownloaded(NewConfigDownloadedMessage::fromJsonMessage(data, m_factory));
    } else if (type == JsonFrontendMessage::TYPE_ADVERTISEMENT) {
        m_frontend.advertisement(AdvertisementMessage::fromJsonMessage(data, m_factory));
    } else {
        // "servers-details" and "invalid" included: no sender writes them.
        return false;
    }
    // Says that the type was known and the call was made, not that the front end did anything with
    // it.
    return true;
}
