/*
 * Supplies the tunnel program with its server address and decides when the pools change their
 * order. Each endpoint question reads the pools' first address anew, so a reshuffle takes effect
 * with the next question. The reconnect count links the state reports: RECONNECTING raises it and
 * CONNECTED sets it back to zero.
 */
#include "engines/handlers/ippoolhandler.h"

#include "backend/ippoollist.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/remote.h"

#include <QDebug>

IpPoolHandler::IpPoolHandler(IpPoolList& pools, ShuffleIpsOnReconnect shuffle)
    : m_pools(pools)
    , m_shuffle(shuffle)
{
}

void IpPoolHandler::answerEndpointQuestion(Remote& remote, const IpPoolList& pools)
{
    const QHostAddress first = pools.getFirstIp();
    if (first.isNull()) {
        qDebug() << "No server address to give the tunnel, its endpoint question is aborted";
        // The controller still holds its own lock: the gate settles, as
        // aborted, once every handler has seen it.
        remote.getRemoteLock()->abort();
        return;
    }
    remote.setHost(first.toString());
}

void IpPoolHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    command.enableManagementQuery();
}

void IpPoolHandler::onRemote(Remote& remote)
{
    answerEndpointQuestion(remote, m_pools);
}

void IpPoolHandler::onOpenVpnFailedToStart()
{
    m_pools.resetIpPoolList();
}

void IpPoolHandler::onOpenVpnTerminated()
{
    m_pools.resetIpPoolList();
}

void IpPoolHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void IpPoolHandler::on(const OpenVpnStateConnected&)
{
    m_reconnectCount = 0;
}

void IpPoolHandler::on(const OpenVpnStateReconnecting&)
{
    if (m_shuffle == ShuffleIpsOnReconnect::NO) {
        return;
    }
    // The value before the increment is compared: the first three calls see 0, 1 and 2 and keep
    // the order, the fourth sees 3 and reshuffles, as does each further one until the next
    // CONNECTED.
    const int reconnects = m_reconnectCount++;
    if (reconnects >= RECONNECTS_BEFORE_RESHUFFLE) {
        qDebug() << "Tunnel keeps reconnecting, the server addresses are reshuffled";
        m_pools.shuffleIps();
    }
}
