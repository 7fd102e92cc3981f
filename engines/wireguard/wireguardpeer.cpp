/*
 * Builds a peer in one step by copying the values into its members; there is no other code here,
 * so any check or conversion must come before the call.
 */
#include "wireguardpeer.h"

WireGuardPeer::WireGuardPeer(const QString& publicKey, const QString& presharedKey,
                             const Endpoint& endpoint, const QList<CidrAddress>& allowedIps,
                             const QDateTime& latestHandshake, unsigned long long transferRx,
                             unsigned long long transferTx, int persistentKeepalive)
    : m_publicKey(publicKey)
    , m_presharedKey(presharedKey)
    , m_endpoint(endpoint)
    , m_allowedIps(allowedIps)
    , m_latestHandshake(latestHandshake)
    , m_transferRx(transferRx)
    , m_transferTx(transferTx)
    , m_persistentKeepalive(persistentKeepalive)
{
}
