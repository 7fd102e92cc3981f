/*
 * Reads the resolver file and picks the name server addresses out of it. Each query opens the
 * file, reads it as lines and closes it again, so the answer shows the file as it is at that call.
 */
#include "platform/macos/resolvconf.h"

#include <QDebug>
#include <QTextStream>

namespace {

// The resolver file is a few lines; anything far larger is not one.
constexpr qint64 MaxLines = 10000;

} // namespace

ResolvConf::ResolvConf()
    : ResolvConf(QStringLiteral("/etc/resolv.conf"))
{
}

ResolvConf::ResolvConf(const QString& path)
    : m_file(path)
{
}

QList<QString> ResolvConf::currentContentAsLines()
{
    QList<QString> lines;
    if (!m_file.open(QIODevice::ReadOnly))
        return lines;
    m_file.seek(0);
    QTextStream stream(&m_file);
    // A blank line is empty but not null, so only the end of the file or the line limit stops the
    // loop.
    for (QString line = stream.readLine(); !line.isNull() && lines.size() < MaxLines; line = stream.readLine())
        lines.append(line);
    m_file.close();
    return lines;
}

QList<QHostAddress> ResolvConf::getCurrentDNSAddresses()
{
    qDebug() << "Getting current DNS list";
    static const QString prefix = QStringLiteral("nameserver ");
    QList<QHostAddress> addresses;
    for (const QString& line : currentContentAsLines()) {
        if (!line.startsWith(prefix))
            continue;
        const QString rest = line.mid(prefix.size());
        qDebug().noquote() << QStringLiteral("DNS found: ") + rest;
        const QHostAddress address(rest);
        // Text that is no address, such as a host name, parses to a null address and is dropped
        // here; IPv6 addresses are kept.
        if (!address.isNull() && address.toString() != QLatin1String("0.0.0.0"))
            addresses.append(address);
        else
            qDebug().noquote() << QStringLiteral("Warning nameserver address could not be added. Line: ") + line;
    }
    return addresses;
}

QList<QHostAddress> ResolvConf::getCurrentDNSAddressesForInterfaceName(const QString&)
{
    return getCurrentDNSAddresses();
}
