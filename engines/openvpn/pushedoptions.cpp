/*
 * Stores a tunnel's environment as name and value pairs and derives DNS servers, gateway and
 * device name from them on request, so an option must be added before a getter can see it.
 */
#include "pushedoptions.h"

// "a=b=c" is stored as name "a" with value "b=c"; a repeated name replaces the earlier value.
void PushedOptions::addOption(const QString& option)
{
    const QString name = option.section(QLatin1Char('='), 0, 0, QString::SectionSkipEmpty);
    const QString value = option.section(QLatin1Char('='), 1, -1, QString::SectionSkipEmpty);
    m_options.insert(name, value);
}

QString PushedOptions::getOption(const QString& name) const
{
    const auto found = m_options.constFind(name);
    return found == m_options.constEnd() ? QString() : found.value();
}

QList<QString> PushedOptions::getForeignOptions() const
{
    QList<QString> result;
    // Numbering starts at 1 and ends at the first gap: with 1, 2 and 4 present, the fourth is not
    // returned.
    for (int n = 1;; ++n) {
        const auto found = m_options.constFind(QStringLiteral("foreign_option_%1").arg(n));
        if (found == m_options.constEnd()) {
            break;
        }
        result.append(found.value());
    }
    return result;
}

// For "dhcp-option DNS x" the last word, x, is taken.
QList<QString> PushedOptions::getDnsServers() const
{
    QList<QString> result;
    for (const QString& option : getForeignOptions()) {
        if (option.contains(QLatin1String("DNS"))) {
            result.append(option.split(QLatin1Char(' ')).last());
        }
    }
    return result;
}

QHostAddress PushedOptions::getRouteVPNGateway() const
{
    // An absent option reads as a null text, which is a null address.
    return QHostAddress(getOption(QStringLiteral("route_vpn_gateway")));
}

QString PushedOptions::getInterfaceName() const
{
    // The first name present wins, even when its value is empty.
    for (const char* name : {"dev", "TUNDEV", "TUNIDX"}) {
        const auto found = m_options.constFind(QLatin1String(name));
        if (found != m_options.constEnd()) {
            return found.value();
        }
    }
    return QString();
}
