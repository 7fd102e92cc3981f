/*
 * Turns the tab-separated text of wg's dump into interface records with their peers. Both entry
 * points first discard the previous result, then split the text into lines and fields and pass
 * these to parseInterface() and parsePeer(). A wrong number of fields stops the reading, and what
 * came before that line stays in the result; an unreadable number only falls back to a default.
 * The parser owns the records, so pointers to them are void after the next parse.
 */
#include "wireguardparser.h"

#include "cidraddress.h"
#include "endpoint.h"
#include "wireguardinterfaceinfo.h"
#include "wireguardpeer.h"

#include <QDateTime>
#include <QDebug>

// Nothing logged here may show a key field: the dump holds the interface's
// private key and the peers' preshared keys.

namespace {

const QString NONE = QStringLiteral("(none)");

// Lines end at LF or CR LF; a final line end makes no empty last line.
QStringList dumpLines(const QByteArray& dump)
{
    // For example, "a", LF, "b", LF splits into "a", "b" and an empty piece, which is dropped. An
    // empty dump splits into one empty piece and so ends as no lines at all: no interface and no
    // warning.
    QStringList lines = QString::fromUtf8(dump).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    return lines;
}

QStringList fieldsOf(const QString& line)
{
    // Empty fields are kept, so positions hold and the field counts checked later are reliable.
    return line.split(QLatin1Char('\t'));
}

} // namespace

WireGuardParser::~WireGuardParser()
{
    clear();
}

void WireGuardParser::clear()
{
    qDeleteAll(m_interfaces);
    // Without this the list would keep deleted pointers, and the next clear() would delete them a
    // second time.
    m_interfaces.clear();
}

void WireGuardParser::parseShowInterfaceDump(const QString& interfaceName, const QByteArray& dump)
{
    clear();
    WireGuardInterfaceInfo* current = nullptr;
    for (const QString& line : dumpLines(dump)) {
        const QStringList fields = fieldsOf(line);
        if (!current) {
            // The first line describes the interface and all later ones its peers. This form of
            // the dump does not carry the name, so the caller supplies it.
            current = parseInterface(interfaceName, fields);
            if (!current) {
                qWarning() << "Cannot parse interface, bailing out!";
                return;
            }
            // Stored before any peer is read, so the record is owned even when a later line ends
            // the parse.
            m_interfaces.append(current);
            continue;
        }
        WireGuardPeer* peer = parsePeer(fields);
        if (!peer) {
            qWarning() << "Cannot parse peer, bailing out!";
            return;
        }
        current->add(peer);
    }
}

// Here each line starts with the interface name, which makes 5 fields for an interface and 9 for a
// peer. The name is taken off first, so the same two field parsers serve both forms of the dump.
void WireGuardParser::parseShowAllDump(const QByteArray& dump)
{
    clear();
    WireGuardInterfaceInfo* current = nullptr;
    for (const QString& line : dumpLines(dump)) {
        QStringList fields = fieldsOf(line);
        if (current && line.startsWith(current->name())) {
            if (fields.first() != current->name()) {
                qWarning() << "Peer interface name " << fields.first()
                           << "does not match owning interface name " << current->name()
                           << ". Bailing out!";
                return;
            }
            fields.removeFirst();
            WireGuardPeer* peer = parsePeer(fields);
            if (!peer) {
                qWarning() << "Cannot parse peer, bailing out!";
                return;
            }
            current->add(peer);
            continue;
        }
        const QString name = fields.takeFirst();
        current = parseInterface(name, fields);
        if (!current) {
            qWarning() << "Cannot parse interface, bailing out!";
            return;
        }
        m_interfaces.append(current);
    }
}

WireGuardInterfaceInfo* WireGuardParser::parseInterface(const QString& interfaceName,
                                                        const QList<QString>& fields) const
{
    if (fields.size() != 4) {
        qWarning() << "Expected 4 fields but got" << fields.size() << "Bailing out.";
        return nullptr;
    }
    // The dump has the private key first, while the record's constructor takes the public key
    // first.
    const QString& privateKey = fields.at(0);
    const QString& publicKey = fields.at(1);

    bool ok = false;
    int port = fields.at(2).toInt(&ok, 10);
    if (!ok) {
        qWarning() << "Can not parse port of wire guard interface" << interfaceName
                   << ", value is not an integer:" << fields.at(2);
        port = 0;
    }

    const QString& fwMarkText = fields.at(3);
    if (fwMarkText == QLatin1String("off")) {
        return new WireGuardInterfaceInfo(interfaceName, publicKey, privateKey, port);
    }
    // wg writes the mark as 0x followed by hexadecimal digits.
    int fwMark = fwMarkText.toInt(&ok, 16);
    // Base 16 accepts the 0x prefix: "0xca6c" reads as 51820. An unreadable mark becomes 0, and
    // the interface still counts as having one.
    if (!ok) {
        qWarning() << "Can not parse fwmark of wire guard interface" << interfaceName
                   << ", value is not an integer:" << fwMarkText;
        fwMark = 0;
    }
    return new WireGuardInterfaceInfo(interfaceName, publicKey, privateKey, port, fwMark);
}

// The caller owns the returned peer until it adds it to an interface. Null comes back only for a
// wrong field count.
WireGuardPeer* WireGuardParser::parsePeer(const QList<QString>& fields) const
{
    if (fields.size() != 8) {
        qWarning() << "Expected 8 fields but got" << fields.size() << "Bailing out.";
        return nullptr;
    }
    const QString& publicKey = fields.at(0);
    const QString presharedKey = fields.at(1) == NONE ? QString() : fields.at(1);

    const Endpoint endpoint =
        fields.at(2) == NONE ? Endpoint::createInvalid() : Endpoint::parse(fields.at(2));

    QList<CidrAddress> allowedIps;
    if (fields.at(3) != NONE) {
        for (const QString& piece : fields.at(3).split(QLatin1Char(','))) {
            const CidrAddress cidr = CidrAddress::parse(piece);
            // One bad range costs only itself; the peer and its other ranges are kept.
            if (cidr.isNull()) {
                qWarning() << "Skipping invalid CidrAddress" << piece;
                continue;
            }
            allowedIps.append(cidr);
        }
    }

    // "0" means no handshake yet; so does anything that is no 32-bit number.
    QDateTime latestHandshake;
    if (fields.at(4) != QLatin1String("0")) {
        bool ok = false;
        const int seconds = fields.at(4).toInt(&ok, 10);
        if (ok) {
            latestHandshake = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        }
    }

    bool ok = false;
    // Received comes before sent. Both are 64 bits wide, since byte counts can pass the 32-bit
    // range.
    unsigned long long transferRx = fields.at(5).toULongLong(&ok, 10);
    if (!ok) {
        transferRx = 0;
    }
    unsigned long long transferTx = fields.at(6).toULongLong(&ok, 10);
    if (!ok) {
        transferTx = 0;
    }
    // wg writes "off" for no keep-alive, which reads as 0.
    int keepalive = fields.at(7).toInt(&ok, 10);
    if (!ok) {
        keepalive = 0;
    }

    return new WireGuardPeer(publicKey, presharedKey, endpoint, allowedIps, latestHandshake,
                             transferRx, transferTx, keepalive);
}
