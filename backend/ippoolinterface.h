#pragma once

#include <QHostAddress>
#include <QString>

// A source of server addresses. The connect sequence fills one list of
// pools in the order of trial; the handlers take the first usable address.
class IpPoolInterface
{
public:
    enum IpPoolType : int {
        POOL_LIST = 0,
        LOCAL_LOOKUP = 1,
        STATIC_IP = 2,
        PINNED_STATIC_IP = 3,
        DEDICATED_STATIC_IP = 4,
    };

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

    // False for null, the "any" addresses and 0.0.0.0.
    static bool isValidIpAddress(const QHostAddress& address);

private:
    IpPoolType m_type;
};
