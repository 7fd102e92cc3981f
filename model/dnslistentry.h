#pragma once

#include <QHostAddress>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A named pair of DNS servers. Either server may be a null address. The
// front end sends one to the back end to set the system's name servers;
// the settings keep the user's own pairs.
class DnsListEntry
{
public:
    // An empty, editable entry: no name, no servers.
    DnsListEntry() = default;
    DnsListEntry(const QString& name, const QHostAddress& dns1, const QHostAddress& dns2, bool editable);

    QString getName() const { return m_name; }
    QHostAddress getDns1() const { return m_dns1; }
    QHostAddress getDns2() const { return m_dns2; }
    bool isEditable() const { return m_editable; }

    // The servers as text, first then second, null addresses left out.
    QStringList getNameServerList() const;

    // "name", "dns-1", "dns-2" (empty text for a null address), "editable".
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException "Json malformed" when a key is missing or
    // a value is not what toJsonMessage writes.
    static DnsListEntry fromJsonMessage(const QJsonObject& json);

    bool operator==(const DnsListEntry& other) const;
    bool operator!=(const DnsListEntry& other) const { return !(*this == other); }

    // Setting the system name servers to this entry means: back to DHCP.
    static const DnsListEntry DHCPDEFAULT;

    static const QString JSONKEY_NAME;
    static const QString JSONKEY_DNS_1;
    static const QString JSONKEY_DNS_2;
    static const QString JSONKEY_EDITABLE;

private:
    QString m_name;
    QHostAddress m_dns1;
    QHostAddress m_dns2;
    bool m_editable = true;
};

size_t qHash(const DnsListEntry& entry, size_t seed = 0);

Q_DECLARE_METATYPE(DnsListEntry)
