/*
 * Converts a named DNS pair to JSON and back, and provides its server list, equality and hash.
 * Both directions share the four key constants, so they cannot drift apart. Reading checks the
 * type of each value before using it and throws rather than substitute a default.
 */
#include "dnslistentry.h"

#include "model/jsonmessageexception.h"

#include <QHashFunctions>
#include <QJsonValue>

const QString DnsListEntry::JSONKEY_NAME = QStringLiteral("name");
const QString DnsListEntry::JSONKEY_DNS_1 = QStringLiteral("dns-1");
const QString DnsListEntry::JSONKEY_DNS_2 = QStringLiteral("dns-2");
const QString DnsListEntry::JSONKEY_EDITABLE = QStringLiteral("editable");

// Both addresses are null, so getNameServerList returns an empty list. Equality also compares the
// name and the flag, so having no servers does not by itself make an entry equal to this one.
const DnsListEntry DnsListEntry::DHCPDEFAULT(QStringLiteral("Set DNS to automatic (DHCP)"), QHostAddress(),
                                             QHostAddress(), false);

DnsListEntry::DnsListEntry(const QString& name, const QHostAddress& dns1, const QHostAddress& dns2, bool editable)
    : m_name(name)
    , m_dns1(dns1)
    , m_dns2(dns2)
    , m_editable(editable)
{
}

QStringList DnsListEntry::getNameServerList() const
{
    QStringList servers;
    if (!m_dns1.isNull()) {
        servers.append(m_dns1.toString());
    }
    if (!m_dns2.isNull()) {
        servers.append(m_dns2.toString());
    }
    return servers;
}

QJsonObject DnsListEntry::toJsonMessage() const
{
    return QJsonObject{
        {JSONKEY_NAME, m_name},
        {JSONKEY_DNS_1, m_dns1.toString()},
        {JSONKEY_DNS_2, m_dns2.toString()},
        {JSONKEY_EDITABLE, m_editable},
    };
}

namespace {
// An entry comes from the other side of the front-end connection: a server
// text that is not an address must not quietly become "no server", which
// would set fewer name servers than the user chose. Only the empty text
// stands for a null address.
QHostAddress addressFromJson(const QJsonValue& value)
{
    // Tested before toString, which turns a number or a JSON null into empty text and would make
    // it pass as "no server".
    if (!value.isString()) {
        throw JsonMessageException();
    }
    const QString text = value.toString();
    if (text.isEmpty()) {
        return QHostAddress();
    }
    QHostAddress address;
    // Only literal addresses are accepted; a host name fails here, as setAddress does no lookup.
    if (!address.setAddress(text)) {
        throw JsonMessageException();
    }
    return address;
}
} // namespace

DnsListEntry DnsListEntry::fromJsonMessage(const QJsonObject& json)
{
    if (!json.contains(JSONKEY_NAME) || !json.contains(JSONKEY_DNS_1) || !json.contains(JSONKEY_DNS_2)
        || !json.contains(JSONKEY_EDITABLE)) {
        throw JsonMessageException();
    }
    const QJsonValue name = json.value(JSONKEY_NAME);
    const QJsonValue editable = json.value(JSONKEY_EDITABLE);
    // Checks the types only, so an empty name is accepted.
    if (!name.isString() || !editable.isBool()) {
        throw JsonMessageException();
    }
    return DnsListEntry(name.toString(), addressFromJson(json.value(JSONKEY_DNS_1)),
                        addressFromJson(json.value(JSONKEY_DNS_2)), editable.toBool());
}

bool DnsListEntry::operator==(const DnsListEntry& other) const
{
    return m_name == other.m_name && m_dns1 == other.m_dns1 && m_dns2 == other.m_dns2
        && m_editable == other.m_editable;
}

size_t qHash(const DnsListEntry& entry, size_t seed)
{
    // Hashes the four fields that operator== compares, so equal entries get equal hashes for the
    // same seed. Hashing a field that is not compared would break QHash and QSet lookups.
    return qHashMulti(seed, entry.getName(), entry.getDns1(), entry.getDns2(), entry.isEditable());
}
