#include "wireguardconfig.h"

#include "config/signedchecksums.h"
#include "wireguardexception.h"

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

// "PrivateKey", "PublicKey", "PresharedKey" and "PersistentKeepalive" take
// what follows the first "=", so a base64 key keeps its trailing "="; a line
// without "=" is a fault and leaves `value` as it was.
bool readAfterFirstEquals(const QString& line, QString& value)
{
    const qsizetype at = line.indexOf(QLatin1Char('='));
    if (at < 0) {
        return false;
    }
    value = line.mid(at + 1).trimmed();
    return true;
}

// The other keys take the piece after the last "=", or the whole line.
QString afterLastEquals(const QString& line)
{
    return line.split(QLatin1Char('=')).last();
}

// A list of addresses separated by ","; a piece that is no address is a
// fault, and the good pieces are kept all the same.
bool appendAddresses(const QString& value, QList<QHostAddress>& addresses)
{
    bool ok = true;
    for (const QString& text : value.split(QLatin1Char(','))) {
        QHostAddress address;
        if (address.setAddress(text.trimmed())) {
            addresses.append(address);
        } else {
            ok = false;
        }
    }
    return ok;
}

// The same for networks ("address/prefix").
bool appendNetworks(const QString& value, QList<QHostAddress>& addresses, QList<int>& prefixLengths)
{
    bool ok = true;
    for (const QString& entry : value.split(QLatin1Char(','))) {
        QHostAddress network;
        int prefix = 0;
        if (parseNetwork(entry, network, prefix)) {
            addresses.append(network);
            prefixLengths.append(prefix);
        } else {
            ok = false;
        }
    }
    return ok;
}

// "host:port": exactly two pieces at ":", so an IPv6 address, bracketed
// or not, is refused. The endpoint travels on as "host:port" to the
// helper's WireGuard commands, which take no brackets.
bool parseEndpoint(const QString& value, QString& host, int& port)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return false;
    }
    host = parts.at(0).trimmed();
    port = toIntOrZero(parts.at(1));
    return true;
}

// The keys a line is searched for, in this order: the first one found
// anywhere in the line (letter case significant) decides how it is read.
enum LineKey {
    KEY_PRIVATE_KEY,
    KEY_ADDRESS,
    KEY_DNS,
    KEY_PUBLIC_KEY,
    KEY_PRESHARED_KEY,
    KEY_ALLOWED_IPS,
    KEY_PERSISTENT_KEEPALIVE,
    KEY_ENDPOINT,
    NO_KEY,
};

LineKey lineKey(const QString& line)
{
    static const char* const NAMES[NO_KEY] = {"PrivateKey",   "Address",    "DNS",                 "PublicKey",
                                              "PresharedKey", "AllowedIPs", "PersistentKeepalive", "Endpoint"};
    for (int key = 0; key < NO_KEY; ++key) {
        if (line.contains(QLatin1String(NAMES[key]), Qt::CaseSensitive)) {
            return LineKey(key);
        }
    }
    return NO_KEY;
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
    // Bounded by the longest text that can still be within the limit (four
    // bytes per character), and decoded whole so no multi-byte character is
    // split.
    const QByteArray bytes =
        SignedChecksums::readLimited(file.absoluteFilePath(), qint64(CONFIG_FILE_MAX_SIZE) * 4);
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
    switch (lineKey(line)) {
    case KEY_PRIVATE_KEY:
        return readAfterFirstEquals(line, privateKey);
    case KEY_PUBLIC_KEY:
        return readAfterFirstEquals(line, publicKey);
    case KEY_PRESHARED_KEY:
        return readAfterFirstEquals(line, presharedKey);
    case KEY_PERSISTENT_KEEPALIVE: {
        QString value;
        if (!readAfterFirstEquals(line, value)) {
            return false;
        }
        persistentKeepalive = toIntOrZero(value);
        return true;
    }
    case KEY_ADDRESS:
        return parseNetwork(afterLastEquals(line), address, addressPrefixLength);
    case KEY_DNS:
        return appendAddresses(afterLastEquals(line), dnsServers);
    case KEY_ALLOWED_IPS:
        return appendNetworks(afterLastEquals(line), allowedIps, allowedIpsPrefixLengths);
    case KEY_ENDPOINT:
        return parseEndpoint(afterLastEquals(line), endpointHost, endpointPort);
    case NO_KEY:
        break;
    }
    // Section headers, other keys and blank lines.
    return true;
}
