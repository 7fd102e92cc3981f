/*
 * Holds the values of one interface and deletes its peers with itself.
 */
#include "wireguardinterfaceinfo.h"

#include "wireguardpeer.h"

WireGuardInterfaceInfo::WireGuardInterfaceInfo(const QString& name, const QString& publicKey,
                                               const QString& privateKey, int port, int fwMark)
    : m_name(name)
    , m_publicKey(publicKey)
    , m_privateKey(privateKey)
    , m_port(port)
    , m_fwMark(fwMark)
    , m_hasFwMark(true)
{
}

// The flag, not the -1, tells "no mark" from a mark, so a mark of 0 stays distinct.
WireGuardInterfaceInfo::WireGuardInterfaceInfo(const QString& name, const QString& publicKey,
                                               const QString& privateKey, int port)
    : m_name(name)
    , m_publicKey(publicKey)
    , m_privateKey(privateKey)
    , m_port(port)
    , m_fwMark(-1)
    , m_hasFwMark(false)
{
}

WireGuardInterfaceInfo::~WireGuardInterfaceInfo()
{
    // Pointers obtained through peers() dangle from here on.
    qDeleteAll(m_peers);
}

void WireGuardInterfaceInfo::add(WireGuardPeer* peer)
{
    m_peers.append(peer);
}
