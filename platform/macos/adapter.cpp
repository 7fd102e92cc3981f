/*
 * Reads, saves, changes and restores the DNS servers of one network service. The constructor takes
 * a snapshot through NetworkSetup; setNameServers() and restoreNameServers() compare against it to
 * skip needless changes, and Kalvix carries out the real ones. The snapshot is not updated after a
 * change, so a new object is needed to see the new state.
 */
#include "platform/macos/adapter.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/networksetup.h"

#include <QDebug>

Adapter::Adapter(const QString& name)
    : m_adapterName(name)
{
    try {
        m_staticNameServers = NetworkSetup().getDnsServers(name);
    } catch (const NetworkSetupFailed&) {
        qDebug() << "NetworkSetup failed";
        // The list is empty now because it could not be read, not because there are no static
        // servers; this flag keeps the two apart. Catching here lets a caller go on to other
        // services.
        m_known = false;
    }
}

QString Adapter::key() const
{
    return m_adapterName + QStringLiteral("/staticNameServers");
}

void Adapter::saveNameServers(QSettings& settings) const
{
    // Saved as empty, the user's own servers would be replaced by DHCP on
    // restore; unsaved, the service is left as it is.
    if (!m_known) {
        qDebug().noquote() << "save name servers of" << m_adapterName
                           << ": current DNS list could not be read, not saved.";
        return;
    }
    settings.setValue(key(), QStringList(m_staticNameServers));
}

void Adapter::setNameServers(const QList<QString>& servers) const
{
    qDebug().noquote() << "set name servers of" << m_adapterName << ": current DNS list" << m_staticNameServers
                       << ", new DNS list " << servers;
    // Without m_known, an unread service would look up to date when the new list is empty.
    if (m_known && servers == m_staticNameServers) {
        qDebug().noquote() << "set name servers of" << m_adapterName << ": config is up to date.";
        return;
    }
    Kalvix().setNameServers(m_adapterName, servers);
}

void Adapter::restoreNameServers(QSettings& settings) const
{
    // No entry and an empty entry differ: the first changes nothing, the second means the service
    // had no static servers and goes back to DHCP.
    if (!settings.contains(key())) {
        qDebug().noquote() << "restore name servers of" << m_adapterName << ": no saved name servers found.";
        return;
    }
    const QList<QString> saved = settings.value(key()).toStringList();
    qDebug().noquote() << "restore name servers of" << m_adapterName << ": current DNS list" << m_staticNameServers
                       << ", restore DNS list " << saved;
    if (m_known && saved == m_staticNameServers) {
        qDebug().noquote() << "restore name servers of" << m_adapterName << ": config is up to date.";
        return;
    }
    if (!saved.isEmpty()) {
        qDebug().noquote() << "restore name servers of" << m_adapterName << ": switching to static DNS";
        Kalvix().setNameServers(m_adapterName, saved);
        return;
    }
    qDebug().noquote() << "restore name servers of" << m_adapterName << ": switching to DHCP";
    Kalvix().removeNameServers(m_adapterName);
}

void Adapter::removeNameServers() const
{
    qDebug().noquote() << "restore name servers of" << m_adapterName << ": switching to DHCP";
    // Runs even when the snapshot shows no static servers.
    Kalvix().removeNameServers(m_adapterName);
}
