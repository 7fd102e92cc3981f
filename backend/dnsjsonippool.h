#pragma once

#include "backend/ippoolinterface.h"
#include "config/dnsjson.h"

#include <QList>
#include <QSharedPointer>

// The addresses a DNS file lists for one server host name. The file is read
// at construction and again at every shuffle.
class DnsJsonIpPool : public IpPoolInterface
{
public:
    using Loader = DnsJson (*)();

    DnsJsonIpPool(const QString& hostName, Loader loader);

    bool hasAddress() const override;
    QHostAddress getFirstIp() const override;
    void shuffleIps() override;
    QString toString() const override;
    virtual QString getHostName();

    QList<QHostAddress> addresses() const { return m_addresses; }
    quint32 position() const { return m_position; }

    // Pools over the local DNS cache and over the configuration's dns.json.
    static QSharedPointer<IpPoolInterface> getLocalLookupIpPoolFromCache(const QString& hostName);
    static QSharedPointer<IpPoolInterface> getLocalLookupIpPoolFromConfig(const QString& hostName);

private:
    void resolveHostname();

    QString m_hostName;
    Loader m_loader;
    QList<QHostAddress> m_addresses;
    quint32 m_position = 0;
};

class DnsJsonCacheIpPool : public DnsJsonIpPool
{
public:
    using DnsJsonIpPool::DnsJsonIpPool;
    QString toString() const override;
};

class DnsJsonConfigIpPool : public DnsJsonIpPool
{
public:
    using DnsJsonIpPool::DnsJsonIpPool;
    QString toString() const override;
};
