/*
 * Polls the name servers of one interface and calls for a new push when they have drifted.
 * setConnected() and setNotConnected() swap the interface and the expected list together, and the
 * repeating timer drives check(), which reads both. An unconnected guard holds a null interface
 * object and an empty list, so check() needs no separate state flag.
 */
#include "dnsguard.h"

#include "backend/dnsexecuter.h"
#include "platform/macos/nullvpninterface.h"
#include "platform/macos/osabstraction.h"
#include "backend/backendclock.h"

#include <QDebug>
#include <QHostAddress>

DnsGuard::DnsGuard(DnsExecuter& executer, OsAbstraction& os)
    : m_executer(executer)
    , m_os(os)
    , m_interface(new NullVpnInterface)
    , m_timer(BackendClock::current().createTimer(this))
{
    m_timer->setSingleShot(false);
    connect(m_timer, &BackendTimer::timeout, this, &DnsGuard::check);
    m_timer->start(CHECK_INTERVAL_MS);
}

DnsGuard::~DnsGuard()
{
    m_timer->stop();
    delete m_timer;
}

void DnsGuard::setConnected(QSharedPointer<VpnInterface> interface, const QList<QString>& servers)
{
    // A null pointer is swapped for the null interface, because check() dereferences m_interface
    // without testing it.
    m_interface = interface ? interface : QSharedPointer<VpnInterface>(new NullVpnInterface);
    m_servers = servers;
}

void DnsGuard::setNotConnected()
{
    m_interface.reset(new NullVpnInterface);
    m_servers.clear();
}

QString DnsGuard::expectedText() const
{
    return m_servers.isEmpty() ? QStringLiteral("unspecified") : m_servers.join(QLatin1Char(','));
}

void DnsGuard::check()
{
    QList<QString> current;
    const QList<QHostAddress> addresses = m_os.getCurrentDNSAddressesForInterfaceName(m_interface->getInterfaceName());
    for (const QHostAddress& address : addresses) {
        current.append(address.toString());
    }
    qDebug().noquote() << "Current DNS values should be: " + expectedText();
    qDebug().noquote() << "Current DNS values are: " + current.join(QLatin1Char(','));
    if (!m_servers.isEmpty() && current != m_servers) {
        qWarning() << "Warning: DNS values are not what they should be!";
        execute();
    }
}

void DnsGuard::execute()
{
    qDebug().noquote() << "Set DNS values to: " + expectedText();
    m_executer.pushAfterConnect(m_interface, m_servers);
}
