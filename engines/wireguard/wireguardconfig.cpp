#include "wireguardconfig.h"

#include "wireguardexception.h"

#include <QFile>
#include <QTextStream>

const int WireGuardConfig::CONFIG_FILE_MAX_SIZE = 1024;

namespace {

// Lenient integer: surrounding white space allowed, anything else reads 0.
int toIntOrZero(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

int maxPrefixLength(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? 128 : 32;
}

// "address/prefix" with the prefix inside the address family's range.
bool parseNetwork(const QString& text, QHostAddress& address, int& prefixLength)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        return false;
    }
    QHostAddress parsed;
    if (!parsed.setAddress(parts.at(0).trimmed())) {
        return false;
    }
    const int prefix = toIntOrZero(parts.at(1));
    if (prefix < 0 || prefix > maxPrefixLength(parsed)) {
        return false;
    }
    address = parsed;
    prefixLength = prefix;
    return true;
}

QString afterFirstEquals(const QString& line, bool& ok)
{
    const qsizetype at = line.indexOf(QLatin1Char('='));
    ok = at >= 0;
    return ok ? line.mid(at + 1).trimmed() : QString();
}

QString afterLastEquals(const QString& line)
{
    return line.split(QLatin1Char('=')).last();
}

} // namespace

WireGuardConfig::WireGuardConfig() = default;

WireGuardConfig::WireGuardConfig(const QString& countryCode, const QString& comment, const QFileInfo& file)
    : countryCode(countryCode)
    , comment(comment)
{
    if (!readConfigurationFile(file)) {
        throw WireGuardException(QStringLiteral("WireGuard config file is not valid."));
    }
}

WireGuardConfig::WireGuardConfig(const QString& countryCode, const QString& comment, const QString& configuration)
    : countryCode(countryCode)
    , comment(comment)
{
    if (!readConfiguration(configuration)) {
        throw WireGuardException(QStringLiteral("WireGuard configuration is not valid."));
    }
}

bool WireGuardConfig::isWireGuardConfigFileValid(const QString& path)
{
    try {
        WireGuardConfig config{QString(), QString(), QFileInfo(path)};
        return true;
    } catch (const WireGuardException&) {
        return false;
    }
}

bool WireGuardConfig::readConfigurationFile(const QFileInfo& file)
{
    QFile input(file.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Read the bytes once, bounded by the longest text that can still be
    // within the limit (four bytes per character), and decode them whole so
    // no multi-byte character is split.
    const qint64 byteLimit = qint64(CONFIG_FILE_MAX_SIZE) * 4;
    const QByteArray bytes = input.read(byteLimit + 1);
    input.close();
    if (bytes.size() > byteLimit) {
        return false;
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.isEmpty() || text.toUcs4().size() > CONFIG_FILE_MAX_SIZE) {
        return false;
    }
    return readConfiguration(text);
}

bool WireGuardConfig::readConfiguration(const QString& text)
{
    configuration = text;

    bool valid = text.count(QStringLiteral("[Peer]"), Qt::CaseInsensitive) == 1;
    for (const char* key : {"PrivateKey", "Address", "PublicKey", "AllowedIPs", "Endpoint"}) {
        if (!text.contains(QLatin1String(key), Qt::CaseInsensitive)) {
            valid = false;
        }
    }

    QString copy = text;
    QTextStream stream(&copy, QIODevice::ReadOnly);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!parseLine(line)) {
            valid = false;
        }
    }
    return valid;
}

bool WireGuardConfig::parseLine(const QString& line)
{
    static const char* const KEYS[] = {"PrivateKey", "Address", "DNS", "PublicKey",
                                       "PresharedKey", "AllowedIPs", "PersistentKeepalive", "Endpoint"};
    QString key;
    for (const char* candidate : KEYS) {
        if (line.contains(QLatin1String(candidate), Qt::CaseSensitive)) {
            key = QLatin1String(candidate);
            break;
        }
    }
    if (key.isEmpty()) {
        return true;
    }

    bool ok = true;
    if (key == QLatin1String("PrivateKey")) {
        const QString value = afterFirstEquals(line, ok);
        if (ok) {
            privateKey = value;
        }
        return ok;
    }
    if (key == QLatin1String("PublicKey")) {
        const QString value = afterFirstEquals(line, ok);
        if (ok) {
            publicKey = value;
        }
        return ok;
    }
    if (key == QLatin1String("PresharedKey")) {
        const QString value = afterFirstEquals(line, ok);
        if (ok) {
            presharedKey = value;
        }
        return ok;
    }
    if (key == QLatin1String("PersistentKeepalive")) {
        const QString value = afterFirstEquals(line, ok);
        if (ok) {
            persistentKeepalive = toIntOrZero(value);
        }
        return ok;
    }

    const QString value = afterLastEquals(line);
    if (key == QLatin1String("Address")) {
        return parseNetwork(value, address, addressPrefixLength);
    }
    if (key == QLatin1String("DNS")) {
        for (const QString& text : value.split(QLatin1Char(','))) {
            QHostAddress server;
            if (server.setAddress(text.trimmed())) {
                dnsServers.append(server);
            } else {
                ok = false;
            }
        }
        return ok;
    }
    if (key == QLatin1String("AllowedIPs")) {
        for (const QString& entry : value.split(QLatin1Char(','))) {
            QHostAddress network;
            int prefix = 0;
            if (parseNetwork(entry, network, prefix)) {
                allowedIps.append(network);
                allowedIpsPrefixLengths.append(prefix);
            } else {
                ok = false;
            }
        }
        return ok;
    }
    // Endpoint: host and port split at the last ":", so an IPv6 address in
    // brackets works; an unbracketed IPv6 host is ambiguous and refused.
    const QString trimmed = value.trimmed();
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        return false;
    }
    QString host = trimmed.left(colon).trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    } else if (host.contains(QLatin1Char(':'))) {
        return false;
    }
    if (host.isEmpty()) {
        return false;
    }
    endpointHost = host;
    endpointPort = toIntOrZero(trimmed.mid(colon + 1));
    return true;
}
