#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class WireGuardInterfaceInfo;
class WireGuardPeer;

// Reads the tab-separated dump that wg prints for "show <interface> dump"
// (or for all interfaces, each line led by the interface's name). The
// records of the last parse belong to the parser: they stay valid until the
// next parse or the parser's end.
class WireGuardParser
{
public:
    WireGuardParser() = default;
    ~WireGuardParser();
    WireGuardParser(const WireGuardParser&) = delete;
    WireGuardParser& operator=(const WireGuardParser&) = delete;

    // The first line is the interface, each further line one peer.
    void parseShowInterfaceDump(const QString& interfaceName, const QByteArray& dump);
    void parseShowAllDump(const QByteArray& dump);

    // From the 4 fields of an interface line or the 8 of a peer line; null
    // when the field count is wrong. The caller owns the record.
    WireGuardInterfaceInfo* parseInterface(const QString& interfaceName,
                                           const QList<QString>& fields) const;
    WireGuardPeer* parsePeer(const QList<QString>& fields) const;

    QList<WireGuardInterfaceInfo*> interfaces() const { return m_interfaces; }

private:
    void clear();

    QList<WireGuardInterfaceInfo*> m_interfaces;
};
