#pragma once

// Doubles for the DNS tests: an operating-system layer that answers chosen
// DNS servers per interface, a tunnel interface and a DNS executer that
// record what they are asked.

#include "backend/dnsexecuter.h"
#include "fixtures/neutralosabstraction.h"
#include "platform/macos/nullvpninterface.h"

#include <QMap>

class DnsAnsweringOs : public NeutralOsAbstraction
{
public:
    QMap<QString, QList<QHostAddress>> dnsOfInterface;

    QList<QHostAddress> getCurrentDNSAddressesForInterfaceName(const QString& name) override
    {
        NeutralOsAbstraction::getCurrentDNSAddressesForInterfaceName(name);
        return dnsOfInterface.value(name);
    }
};

// Built on the null interface so that it stays a complete interface
// whatever operations the interface gains.
class RecordingTunInterface : public NullVpnInterface
{
public:
    explicit RecordingTunInterface(const QString& name)
        : m_name(name)
    {
    }
    QStringList calls;

    void setNameServers(const QString& key, const QList<QString>& servers) override
    {
        calls << (QStringList{"setNameServers", key} + servers).join(' ');
    }
    QString getInterfaceName() override { return m_name; }

private:
    QString m_name;
};

class RecordingDnsExecuter : public DnsExecuter
{
public:
    struct Push
    {
        QSharedPointer<VpnInterface> interface;
        QList<QString> servers;
    };
    QList<Push> pushes;

    void pushAfterConnect(QSharedPointer<VpnInterface> interface, const QList<QString>& servers) override
    {
        pushes.append({interface, servers});
    }
};
