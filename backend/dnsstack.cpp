/*
 * Applies and undoes DNS changes in last-in, first-out order, keeping the operating-system layer,
 * the guard and the stored list of names in step. The three stage methods funnel into push(),
 * which first unwinds an older stage of the same name through popTo(), then sets the servers,
 * tells the guard and records the name. Requests to change the computer's own servers empty the
 * stack, change the system setting and push the start stage again on top of it.
 */
#include "dnsstack.h"

#include "backend/dnsstages.h"
#include "config/backendsettings.h"
#include "model/dnslistentry.h"
#include "platform/macos/nullvpninterface.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>

// These strings are stored in the settings and handed to the OS layer as keys, so a changed
// spelling would no longer match a stack left by an earlier run.
const QString DnsStack::start = QStringLiteral("start");
const QString DnsStack::beforeConnect = QStringLiteral("beforeConnect");
const QString DnsStack::afterConnect = QStringLiteral("afterConnect");

DnsStack::DnsStack(OsAbstraction& os)
    : m_os(os)
    , m_guard(m_nullExecuter, os)
{
}

DnsStack::~DnsStack() = default;

void DnsStack::pushStart(const QList<QString>& servers)
{
    push(QSharedPointer<VpnInterface>(new NullVpnInterface), start, servers);
}

void DnsStack::pushBeforeConnect(const QList<QString>& servers)
{
    push(QSharedPointer<VpnInterface>(new NullVpnInterface), beforeConnect, servers);
}

void DnsStack::pushAfterConnect(QSharedPointer<VpnInterface> interface, const QList<QString>& servers)
{
    push(interface, afterConnect, servers);
}

void DnsStack::push(QSharedPointer<VpnInterface> interface, const QString& name, const QList<QString>& servers)
{
    // Must come before the servers are set: otherwise the servers of the old stage would be saved
    // under the same name as the ones to return to.
    popTo(name);
    if (name == start || name == beforeConnect) {
        m_os.setNameServersToUpInterfaces(name, servers);
        m_guard.setNotConnected();
    } else {
        if (!interface) {
            interface.reset(new NullVpnInterface);
        }
        interface->setNameServers(name, servers);
        m_guard.setConnected(interface, servers);
    }
    m_stack.append(name);
    store("Push");
}

void DnsStack::popTop()
{
    // Callers make sure that the stack is not empty, since last() needs an element.
    const QString top = m_stack.last();
    m_os.restoreNameServers(top);
    m_stack.removeLast();
}

QString DnsStack::popTo(const QString& name)
{
    if (m_stack.isEmpty()) {
        qDebug() << "DnsStack empty!";
        return QString();
    }
    if (!m_stack.contains(name)) {
        qDebug().noquote() << "DnsStack does not contain " + name;
        return QString();
    }
    // With start, beforeConnect and afterConnect stacked, popTo(beforeConnect) restores
    // afterConnect, then beforeConnect, leaves start and returns beforeConnect.
    QString popped;
    while (!m_stack.isEmpty()) {
        popped = m_stack.last();
        popTop();
        if (popped == name) {
            qDebug().noquote() << name + " found in DnsStack!";
            break;
        }
    }
    m_guard.setNotConnected();
    store("PopTo");
    return popped;
}

QString DnsStack::popAll()
{
    if (m_stack.isEmpty()) {
        qDebug() << "DnsStack empty!";
        return QString();
    }
    QString popped;
    while (!m_stack.isEmpty()) {
        popped = m_stack.last();
        popTop();
    }
    m_guard.setNotConnected();
    store("PopAll");
    return popped;
}

void DnsStack::setStack(const QList<QString>& names)
{
    m_stack = names;
}

void DnsStack::store(const char* operation)
{
    BackendSettings settings;
    settings.setDnsStackNames(m_stack);
    qDebug().nospace() << "Current Dns stack list after " << operation << ": " << settings.getDnsStackNames();
}

void DnsStack::setSystemNameServers(BackendSettings& settings, const DnsListEntry& entry)
{
    // All four fields, the editable flag included.
    if (entry == DnsListEntry::DHCPDEFAULT) {
        restoreSystemDHCPNameServer(settings);
    } else {
        setSystemNameServersTo(settings, entry.getNameServerList());
    }
}

void DnsStack::warnUnlessOnStart(const QString& operation)
{
    if (m_stack != QList<QString>{start}) {
        qDebug() << "Warning, unexpected stackList: " << m_stack;
        qDebug().noquote() << "The option " + operation + " should be used only when the dnsstack is on start";
    }
}

void DnsStack::restoreSystemDHCPNameServer(BackendSettings& settings)
{
    qDebug() << "Restoring System NameServers to DHCP";
    warnUnlessOnStart(QStringLiteral("restoreSystemDHCPNameServer"));
    // The saved servers go back before the system setting changes; popping afterwards would put
    // them over the new setting. pushStart() then saves the new state as the one to restore.
    popAll();
    m_os.restoreSystemDHCPNameServer();
    pushStart(DnsStages::getStartupDns(settings));
}

void DnsStack::setSystemNameServersTo(BackendSettings& settings, const QList<QString>& servers)
{
    qDebug() << "Setting System NameServers to: " << servers;
    warnUnlessOnStart(QStringLiteral("setSystemNameServersTo"));
    popAll();
    m_os.setSystemStaticNameServers(servers);
    pushStart(DnsStages::getStartupDns(settings));
}
