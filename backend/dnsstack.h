#pragma once

#include "backend/dnsexecuter.h"
#include "backend/dnsguard.h"
#include "backend/nulldnsexecuter.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class BackendSettings;
class DnsListEntry;
class OsAbstraction;
class VpnInterface;

// The DNS changes of the back end as a stack of named stages. Each push lets
// the operating-system layer save the DNS servers it replaces under the
// stage's name; each pop restores them. The names on the stack are written
// to the settings ("dns/current-dns-stack") after every change, so a later
// run can pop what a dead process left behind.
//
// Its guard runs on a do-nothing executer: a drift of the DNS servers is
// logged, never repaired.
class DnsStack : public DnsExecuter
{
public:
    static const QString start;
    static const QString beforeConnect;
    static const QString afterConnect;

    explicit DnsStack(OsAbstraction& os);
    // Restores nothing: the back end pops to "start" before it goes.
    ~DnsStack() override;

    void pushStart(const QList<QString>& servers);
    void pushBeforeConnect(const QList<QString>& servers);
    void pushAfterConnect(QSharedPointer<VpnInterface> interface, const QList<QString>& servers) override;
    // A stage of the same name already on the stack is popped first, with
    // every stage above it.
    void push(QSharedPointer<VpnInterface> interface, const QString& name, const QList<QString>& servers);

    // Pops down to and including `name`; the name popped last, or empty when
    // nothing was popped.
    QString popTo(const QString& name);
    QString popAll();

    QList<QString> getStack() const { return m_stack; }
    // Takes names left by an earlier run; no system call, nothing stored.
    void setStack(const QList<QString>& names);

    // The front end's request to change the computer's own DNS servers.
    void setSystemNameServers(BackendSettings& settings, const DnsListEntry& entry);
    void restoreSystemDHCPNameServer(BackendSettings& settings);
    void setSystemNameServersTo(BackendSettings& settings, const QList<QString>& servers);

    DnsGuard& guard() { return m_guard; }

private:
    void popTop();
    // Writes the stack and logs it as read back, after `operation`.
    void store(const char* operation);
    void warnUnlessOnStart(const QString& operation);

    OsAbstraction& m_os;
    QList<QString> m_stack;
    NullDnsExecuter m_nullExecuter;
    DnsGuard m_guard;
};
