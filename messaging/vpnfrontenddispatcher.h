#pragma once

#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/vpnfrontend.h"

#include <QList>
#include <QSharedPointer>

class VpnFrontendMessage;

// The one VpnFrontend the back end talks to. Hands every call on to each
// attached front end, keeps the messages that describe the current
// situation, and replays them to a front end that attaches later, so that a
// new window shows what the others show. Catches nothing.
class VpnFrontendDispatcher : public VpnFrontend
{
public:
    VpnFrontendDispatcher();

    // Replays the kept messages to the front end, then attaches it. With
    // multi-windows off, nothing at all happens once a main window is
    // attached. A null pointer is ignored.
    void add(QSharedPointer<VpnFrontend> frontend);
    void sendLastMessageToNewFrontend(QSharedPointer<VpnFrontend> frontend);
    // Detach the first entry that is this object.
    void remove(QSharedPointer<VpnFrontend> frontend);
    void remove(VpnFrontend* frontend);
    // Detaches every front end; the kept messages stay.
    void clear();
    bool isEmpty() const { return m_frontends.isEmpty(); }
    // The attached front ends, in the order they were attached.
    QList<QSharedPointer<VpnFrontend>> frontends() const { return m_frontends; }
    void setMultiWindows(bool multiWindows) { m_multiWindows = multiWindows; }
    bool hasMainWindowFrontend() const;

    void vpnDisconnectedState(const DisconnectedState& state) override;
    void vpnStartupProgress(const VpnStartupProgress& progress) override;
    void vpnStartupResult(const VpnStartupResult& result) override;
    void vpnConnectionState(const ConnectedState& state) override;
    void error(const VpnFrontendErrorMessage& message) override;
    void fatalError(const VpnFrontendErrorMessage& message) override;
    void vpnTerminated(const VpnTerminationReport& report) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void vpnPasswordRequest(const PasswordRequestMessage& request) override;
    void byteCount(const ByteCount& count) override;
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override;
    void advertisement(const AdvertisementMessage& message) override;

private:
    // Over a copy of the list: a receiver may attach or detach front ends,
    // or open a modal box, during the call.
    template<typename Call>
    void forEach(Call call);

    QList<QSharedPointer<VpnFrontend>> m_frontends;
    // The progress steps of the current attempt, oldest first.
    QList<QSharedPointer<VpnFrontendMessage>> m_startupProgressMessages;
    // At most one: a disconnected state, a running result, a connection
    // state or a credentials request.
    QList<QSharedPointer<VpnFrontendMessage>> m_lastStatusMessage;
    bool m_multiWindows = false;
    NewConfigDownloadedMessage m_lastNewConfigDownloadedMessage;
};
