#pragma once

#include <QList>
#include <QString>

class WireGuardPeer;

// One WireGuard interface as read from wg's dump, with its peers, which it
// owns.
class WireGuardInterfaceInfo
{
public:
    WireGuardInterfaceInfo(const QString& name, const QString& publicKey, const QString& privateKey,
                           int port, int fwMark);
    // Without a firewall mark.
    WireGuardInterfaceInfo(const QString& name, const QString& publicKey, const QString& privateKey,
                           int port);
    ~WireGuardInterfaceInfo();
    WireGuardInterfaceInfo(const WireGuardInterfaceInfo&) = delete;
    WireGuardInterfaceInfo& operator=(const WireGuardInterfaceInfo&) = delete;

    // Takes the peer over.
    void add(WireGuardPeer* peer);

    const QString& name() const { return m_name; }
    const QString& publicKey() const { return m_publicKey; }
    const QString& privateKey() const { return m_privateKey; }
    int port() const { return m_port; }
    // -1 when there is none.
    int fwMark() const { return m_fwMark; }
    bool hasFwMark() const { return m_hasFwMark; }
    // In dump order; they stay owned by this record.
    QList<WireGuardPeer*> peers() const { return m_peers; }

private:
    QString m_name;
    QString m_publicKey;
    QString m_privateKey;
    int m_port;
    int m_fwMark;
    bool m_hasFwMark;
    QList<WireGuardPeer*> m_peers;
};
