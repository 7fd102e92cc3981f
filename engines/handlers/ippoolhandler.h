#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QObject>

class IpPoolList;

// Points the tunnel at the address the IP pools choose rather than at the
// host names of the tunnel program's configuration: openvpn is made to ask
// for its endpoint, and every endpoint question is answered with the
// pools' first address. The pools are emptied when the tunnel program
// ends, and reshuffled when the tunnel keeps reconnecting to the same
// server.
class IpPoolHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    enum class ShuffleIpsOnReconnect { YES = 0, NO = 1 };

    // The first three RECONNECTING states after a CONNECTED one (or after
    // the start) keep the server; from the fourth on the pools reshuffle.
    static constexpr int RECONNECTS_BEFORE_RESHUFFLE = 3;

    IpPoolHandler(IpPoolList& pools, ShuffleIpsOnReconnect shuffle);

    // The answer the three server-address handlers give an endpoint
    // question. Without any address the gate is aborted, which stops the
    // tunnel program: an empty host would reach openvpn as
    // "remote MOD  <port> <proto>", which it takes for a host named after
    // the port and retries once a second for ever.
    static void answerEndpointQuestion(Remote& remote, const IpPoolList& pools);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onRemote(Remote& remote) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;

    int reconnectCount() const { return m_reconnectCount; }

private:
    IpPoolList& m_pools;
    ShuffleIpsOnReconnect m_shuffle;
    int m_reconnectCount = 0;
};
