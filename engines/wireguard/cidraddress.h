#pragma once

#include <QHostAddress>
#include <QString>

// A network as address and prefix length (an allowed IP of a peer). Invalid
// (null address, prefix 0) when the prefix does not fit the address family.
class CidrAddress
{
public:
    CidrAddress(const QHostAddress& address, int prefixLength);

    static CidrAddress create(const QString& address, int prefixLength);
    // "address/prefix"; the host bits are cleared.
    static CidrAddress parse(const QString& text);

    bool isNull() const { return m_address.isNull(); }
    const QHostAddress& address() const { return m_address; }
    int prefixLength() const { return m_prefixLength; }

private:
    QHostAddress m_address;
    int m_prefixLength;
};
