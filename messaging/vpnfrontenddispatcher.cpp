/*
 * Fans each back-end call out to the attached front ends and remembers enough to bring a late one
 * up to date. Methods that keep a message store it before calling forEach, so a front end attached
 * during the fan-out gets it from the replay in add, while the loop, running over its older copy
 * of the list, does not deliver it twice. m_startupProgressMessages grows over an attempt, whereas
 * m_lastStatusMessage is replaced as a whole.
 */
#include "vpnfrontenddispatcher.h"

#include "messaging/advertisementmessage.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnstartupresult.h"
#include "messaging/vpnterminationreport.h"

#include <QDebug>
#include <QMainWindow>

#include <utility>

// Starts with a dummy, so that the replay has a message to send before any configuration has been
// downloaded.
VpnFrontendDispatcher::VpnFrontendDispatcher()
    : m_lastNewConfigDownloadedMessage(NewConfigDownloadedMessage::GetDummyNewConfigDownloadedMessage())
{
}

template<typename Call>
void VpnFrontendDispatcher::forEach(Call call)
{
    // The copied shared pointers also keep a front end alive if it is detached during the loop; it
    // still receives this call.
    const QList<QSharedPointer<VpnFrontend>> frontends = m_frontends;
    for (const QSharedPointer<VpnFrontend>& frontend : frontends) {
        call(*frontend);
    }
}

bool VpnFrontendDispatcher::hasMainWindowFrontend() const
{
    for (const QSharedPointer<VpnFrontend>& frontend : m_frontends) {
        // A cross-cast between unrelated classes: it succeeds when the front end's class derives
        // from QMainWindow as well as from VpnFrontend.
        if (dynamic_cast<QMainWindow*>(frontend.data()) != nullptr) {
            return true;
        }
    }
    return false;
}

void VpnFrontendDispatcher::add(QSharedPointer<VpnFrontend> frontend)
{
    if (frontend.isNull()) {
        return;
    }
    if (!m_multiWindows && hasMainWindowFrontend()) {
        return;
    }
    // The front end is not in the list until the replay is over, so no fanned-out call can reach
    // it between the kept messages.
    sendLastMessageToNewFrontend(frontend);
    m_frontends.append(frontend);
}

// Replays in a fixed order: progress steps, then the status, then the last configuration message.
// After an initial step, a second step and a ConnectedState, a new front end gets two
// vpnStartupProgress calls, one vpnConnectionState and one newConfigDownloaded.
void VpnFrontendDispatcher::sendLastMessageToNewFrontend(QSharedPointer<VpnFrontend> frontend)
{
    if (frontend.isNull()) {
        return;
    }
    // Copies of the lists: the front end may answer with a call that
    // changes them while it is being replayed to.
    const QList<QSharedPointer<VpnFrontendMessage>> progressMessages = m_startupProgressMessages;
    for (const QSharedPointer<VpnFrontendMessage>& message : progressMessages) {
        if (const auto* progress = dynamic_cast<const VpnStartupProgress*>(message.data())) {
            frontend->vpnStartupProgress(*progress);
        } else {
            qDebug() << "Error: a message that is NOT a VpnStartupProgress type is found in startupProgressMessages list";
        }
    }
    const QList<QSharedPointer<VpnFrontendMessage>> statusMessages = m_lastStatusMessage;
    for (const QSharedPointer<VpnFrontendMessage>& message : statusMessages) {
        // The list stores base pointers, so the dynamic type picks the call. A kind of status
        // newly put into m_lastStatusMessage needs a branch here, or it is only logged.
        if (const auto* disconnected = dynamic_cast<const DisconnectedState*>(message.data())) {
            frontend->vpnDisconnectedState(*disconnected);
        } else if (const auto* result = dynamic_cast<const VpnStartupResult*>(message.data())) {
            frontend->vpnStartupResult(*result);
        } else if (const auto* connected = dynamic_cast<const ConnectedState*>(message.data())) {
            frontend->vpnConnectionState(*connected);
        } else if (const auto* request = dynamic_cast<const PasswordRequestMessage*>(message.data())) {
            frontend->vpnPasswordRequest(*request);
        } else {
            qDebug() << "Error: a message that is NOT a VpnStartupResult, ConnectedState or PasswordRequestMessage "
                        "type is found in lastStatusMessage list";
        }
    }
    // A local copy, because a newConfigDownloaded call made in response would overwrite the member
    // while the front end still reads it.
    const NewConfigDownloadedMessage lastNewConfig = m_lastNewConfigDownloadedMessage;
    frontend->newConfigDownloaded(lastNewConfig);
}

void VpnFrontendDispatcher::remove(QSharedPointer<VpnFrontend> frontend)
{
    remove(frontend.data());
}

void VpnFrontendDispatcher::remove(VpnFrontend* frontend)
{
    for (qsizetype i = 0; i < m_frontends.size(); ++i) {
        if (m_frontends.at(i).data() == frontend) {
            // Taken out of the list before it is released, which may delete
            // it or call back into this dispatcher.
            const QSharedPointer<VpnFrontend> removed = m_frontends.takeAt(i);
            return;
        }
    }
    qDebug() << "VpnFrontendDispatcher Warning: frontend could not be removed.";
}

// The list is empty before the pointers are released at the end of the scope, so a front end that
// calls back from its destructor finds nothing attached.
void VpnFrontendDispatcher::clear()
{
    const QList<QSharedPointer<VpnFrontend>> removed = std::exchange(m_frontends, {});
}

void VpnFrontendDispatcher::vpnDisconnectedState(const DisconnectedState& state)
{
    // A disconnected state ends the attempt, so its steps must not be replayed any more.
    m_startupProgressMessages.clear();
    m_lastStatusMessage.clear();
    // Kept as a heap copy of the full type, since the reference is only good for the duration of
    // the call.
    m_lastStatusMessage.append(QSharedPointer<VpnFrontendMessage>(new DisconnectedState(state)));
    forEach([&](VpnFrontend& frontend) { frontend.vpnDisconnectedState(state); });
}

void VpnFrontendDispatcher::vpnStartupProgress(const VpnStartupProgress& progress)
{
    // An initial state opens a new attempt: with two steps kept from the last one, the list holds
    // just this step afterwards, not three.
    if (progress.isInitialState()) {
        m_startupProgressMessages.clear();
        m_lastStatusMessage.clear();
    }
    m_startupProgressMessages.append(QSharedPointer<VpnFrontendMessage>(new VpnStartupProgress(progress)));
    forEach([&](VpnFrontend& frontend) { frontend.vpnStartupProgress(progress); });
}

void VpnFrontendDispatcher::vpnStartupResult(const VpnStartupResult& result)
{
    // A running result becomes the status and the steps stay for the replay. Any other result
    // drops the steps and is passed on without being kept.
    if (result.getType() == VpnStartupResult::ResultType::Running) {
        m_lastStatusMessage.clear();
        m_lastStatusMessage.append(QSharedPointer<VpnFrontendMessage>(new VpnStartupResult(result)));
    } else {
        m_startupProgressMessages.clear();
    }
    forEach([&](VpnFrontend& frontend) { frontend.vpnStartupResult(result); });
}

void VpnFrontendDispatcher::vpnConnectionState(const ConnectedState& state)
{
    // Replaces the status only; the progress steps remain and are replayed ahead of it.
    m_lastStatusMessage.clear();
    m_lastStatusMessage.append(QSharedPointer<VpnFrontendMessage>(new ConnectedState(state)));
    forEach([&](VpnFrontend& frontend) { frontend.vpnConnectionState(state); });
}

void VpnFrontendDispatcher::error(const VpnFrontendErrorMessage& message)
{
    // Errors are not kept, so a front end attached later does not see them.
    forEach([&](VpnFrontend& frontend) { frontend.error(message); });
}

void VpnFrontendDispatcher::fatalError(const VpnFrontendErrorMessage& message)
{
    forEach([&](VpnFrontend& frontend) { frontend.fatalError(message); });
}

void VpnFrontendDispatcher::vpnTerminated(const VpnTerminationReport& report)
{
    // After a termination only the configuration message is left to replay.
    m_startupProgressMessages.clear();
    m_lastStatusMessage.clear();
    forEach([&](VpnFrontend& frontend) { frontend.vpnTerminated(report); });
}

void VpnFrontendDispatcher::dismissFrontendMessage(unsigned long long id)
{
    forEach([&](VpnFrontend& frontend) { frontend.dismissFrontendMessage(id); });
}

void VpnFrontendDispatcher::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    // The request takes the place of the previous status, so a front end attached while it is kept
    // is asked as well.
    m_lastStatusMessage.clear();
    m_lastStatusMessage.append(QSharedPointer<VpnFrontendMessage>(new PasswordRequestMessage(request)));
    forEach([&](VpnFrontend& frontend) { frontend.vpnPasswordRequest(request); });
}

void VpnFrontendDispatcher::byteCount(const ByteCount& count)
{
    forEach([&](VpnFrontend& frontend) { frontend.byteCount(count); });
}

void VpnFrontendDispatcher::newConfigDownloaded(const NewConfigDownloadedMessage& message)
{
    // Held apart from the status lists, so it survives disconnects and terminations until the next
    // download replaces it.
    m_lastNewConfigDownloadedMessage = message;
    forEach([&](VpnFrontend& frontend) { frontend.newConfigDownloaded(message); });
}

void VpnFrontendDispatcher::advertisement(const AdvertisementMessage& message)
{
    forEach([&](VpnFrontend& frontend) { frontend.advertisement(message); });
}
