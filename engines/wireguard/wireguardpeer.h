/*
 * Holds one peer's settings and counters as plain values, filled by the constructor and read
 * through const accessors, with no setters. A newer reading of the interface therefore means a new
 * object.
 */
#pragma once

#include "cidraddress.h"
#include "endpoint.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One peer of a WireGuard interface, as read from wg's dump.
class WireGuardPeer
{
public:
    // The arguments follow the order of the eight columns of a peer line in the dump.
    WireGuardPeer(const QString& publicKey, const QString& presharedKey, const Endpoint& endpoint,
                  const QList<CidrAddress>& allowedIps, const QDateTime& latestHandshake,
                  unsigned long long transferRx, unsigned long long transferTx,
                  int persistentKeepalive);

    const QString& publicKey() const { return m_publicKey; }
    const QString& presharedKey() const { return m_presharedKey; }
    // A missing key must arrive as an empty string; any placeholder text would count as a key.
    bool hasPresharedKey() const { return !m_presharedKey.isEmpty(); }
    const Endpoint& endpoint() const { return m_endpoint; }
    // The reference points into this peer, so copy the list if it must outlive the peer.
    const QList<CidrAddress>& allowedIps() const { return m_allowedIps; }
    // Invalid when there was no handshake yet; UTC otherwise.
    const QDateTime& latestHandshake() const { return m_latestHandshake; }
    unsigned long long transferRx() const { return m_transferRx; }
    unsigned long long transferTx() const { return m_transferTx; }
    int persistentKeepalive() const { return m_persistentKeepalive; }
    // Zero stands for switched off.
    bool hasPersistentKeepalive() const { return m_persistentKeepalive != 0; }

private:
    QString m_publicKey;
    QString m_presharedKey;
    Endpoint m_endpoint;
    QList<CidrAddress> m_allowedIps;
    QDateTime m_latestHandshake;
    unsigned long long m_transferRx;
    unsigned long long m_transferTx;
    int m_persistentKeepalive;
};
