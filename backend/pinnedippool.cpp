/*
 * Looks up a server site's pinned address by its id, with a new settings object for each question
 * and no cached answer.
 */
#include "pinnedippool.h"

#include "config/backendsettings.h"

#include <QDebug>

PinnedIpPool::PinnedIpPool(const QString& serverSiteId)
    : IpPoolInterface(PINNED_STATIC_IP)
    , m_serverSiteId(serverSiteId)
{
}

bool PinnedIpPool::hasAddress() const
{
    BackendSettings settings;
    // The pin is read only when one exists.
    return settings.hasPinnedIP(m_serverSiteId) && isValidIpAddress(settings.getPinnedIP(m_serverSiteId));
}

QHostAddress PinnedIpPool::getFirstIp() const
{
    qDebug() << "PinnedIpPool: get Ip";
    BackendSettings settings;
    // Checked again here, as the pin may have gone since hasAddress() was asked. Without a usable
    // pin the result is a null address.
    if (settings.hasPinnedIP(m_serverSiteId)) {
        const QHostAddress address = settings.getPinnedIP(m_serverSiteId);
        if (!address.isNull()) {
            return address;
        }
    }
    qDebug() << "PinnedIpPool Warning: no valid PinnedIp";
    return QHostAddress();
}

QString PinnedIpPool::toString() const
{
    return QStringLiteral("Type: ") + getTypeName() + QLatin1Char('\n');
}
