#pragma once

#include <QHostAddress>
#include <QString>

// A source of server addresses. The kinds of pool derive from it; this base
// also holds the check of what counts as a usable server address, which the
// refresh of the local DNS cache applies to what it stores.
class IpPoolInterface
{
public:
    enum IpPoolType { POOL_LIST = 0, LOCAL_LOOKUP = 1, STATIC_IP = 2, PINNED_STATIC_IP = 3, DEDICATED_STATIC_IP = 4 };

    explicit IpPoolInterface(IpPoolType type)
        : m_type(type)
    {
    }
    virtual ~IpPoolInterface() = default;

    virtual bool hasAddress() const = 0;
    // A null address when the pool has none.
    virtual QHostAddress getFirstIp() const = 0;
    virtual void shuffleIps() = 0;
    virtual QString toString() const = 0;

    IpPoolType getType() const { return m_type; }
    QString getTypeName() const;

    // False for a null address, the "any" addresses and 0.0.0.0; loopback
    // and broadcast addresses count as usable.
    static bool isValidIpAddress(const QHostAddress& address);

protected:
    IpPoolInterface(const IpPoolInterface&) = default;
    IpPoolInterface& operator=(const IpPoolInterface&) = default;

private:
    IpPoolType m_type;
};
