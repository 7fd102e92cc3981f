// The strict readers of the addresses, netmasks and device names that
// openconnect reports. What they accept becomes an argument of a privileged
// step, so an accepted text must be exactly the plain form of what it
// yields: an IPv4 address writes back as the same dotted quad, a netmask
// is leading ones only, an IPv6 address carries no scope, and nothing
// accepted is null, unspecified, broadcast or multicast.

#include "engines/openconnect/tunneladdress.h"
#include "support/appfuzz.h"

namespace {

void checkUsable(const QHostAddress& address, const QString& text)
{
    const std::string what = text.toStdString();
    FUZZ_CHECK(!address.isMulticast(), "multicast " + what);
    FUZZ_CHECK(address != QHostAddress(QHostAddress::AnyIPv4), "unspecified " + what);
    FUZZ_CHECK(address != QHostAddress(QHostAddress::AnyIPv6), "unspecified " + what);
    FUZZ_CHECK(address != QHostAddress(QHostAddress::Broadcast), "broadcast " + what);
    FUZZ_CHECK(address.scopeId().isEmpty(), "scoped " + what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    const std::string what = text.toStdString();

    const QHostAddress v4 = TunnelAddress::ipv4(text);
    if (!v4.isNull()) {
        FUZZ_CHECK(v4.protocol() == QAbstractSocket::IPv4Protocol, "not IPv4 " + what);
        FUZZ_CHECK(v4.toString() == text, "not the plain form " + what);
        checkUsable(v4, text);
    }

    const QHostAddress any = TunnelAddress::address(text);
    if (!any.isNull()) {
        checkUsable(any, text);
        FUZZ_CHECK(!text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('\n')), "odd characters " + what);
        if (any.protocol() == QAbstractSocket::IPv4Protocol)
            FUZZ_CHECK(any == v4, "IPv4 read two ways " + what);
        else
            FUZZ_CHECK(any.protocol() == QAbstractSocket::IPv6Protocol && QHostAddress(any.toString()) == any,
                       "IPv6 round trip " + what);
    }

    const QHostAddress mask = TunnelAddress::netmask(text);
    if (!mask.isNull()) {
        FUZZ_CHECK(mask.toString() == text, "netmask not the plain form " + what);
        const quint32 inverted = ~mask.toIPv4Address();
        FUZZ_CHECK(mask.toIPv4Address() != 0 && (inverted & (inverted + 1)) == 0, "netmask with a hole " + what);
    }

    if (TunnelAddress::isDeviceName(text)) {
        FUZZ_CHECK(text.size() <= 9, "long device name " + what);
        for (const QChar c : text)
            FUZZ_CHECK(c.isLetterOrNumber() && c.unicode() < 128, "device name character " + what);
    }
    return 0;
}
