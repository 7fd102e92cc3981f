/*
 * Turns the JSON answer of a WireGuard setup into a record that holds either the tunnel's settings
 * or an error text. parseServerResponse first checks that the required keys are present, then
 * splits the three address/prefix texts, and returns at the first fault it finds. The small
 * helpers map unreadable numbers to 0 instead of failing. Callers must ask containsErrors before
 * they use the other values, since an error record leaves those at their defaults.
 */
#include "wireguardsetupresponse.h"

#include "platform/macos/vpnbackendutil.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

const QString KEY_SERVER_PUBLIC_KEY = QStringLiteral("server_public_key");
const QString KEY_CLIENT_IPV4 = QStringLiteral("client_ipv4");
const QString KEY_DNS = QStringLiteral("dns");
const QString KEY_ROUTES = QStringLiteral("routes");
const QString KEY_SERVER_IPV4 = QStringLiteral("server_ipv4");
const QString KEY_VPN_SERVER_ADDRESS = QStringLiteral("vpn_server_address");
const QString KEY_VPN_SERVER_PORT = QStringLiteral("vpn_server_port");

// A prefix length as decimal text; 0 when it is none.
int prefixOf(const QString& text)
{
    bool ok = false;
    // The text "24" gives 24, while "abc" or an empty text gives 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Only a JSON number with a whole value that fits an int is a port.
int portOf(const QJsonValue& value)
{
    // A port sent as a JSON string, such as "1337" in quotes, gives 0 and is not converted.
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    // 1337.0 passes and becomes 1337, while 1337.5 differs from its floor and gives 0. The range
    // test has to come before the cast, because casting a double that does not fit an int is
    // undefined behaviour.
    if (std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

} // namespace

// Has no error text, so containsErrors is false although nothing is filled in; the port is
// DEFAULT_ENDPOINT_PORT.
WireGuardSetupResponse::WireGuardSetupResponse() = default;

// The text must not be empty, as containsErrors tests just that.
WireGuardSetupResponse::WireGuardSetupResponse(const QString& error)
    : m_error(error)
{
}

WireGuardSetupResponse::WireGuardSetupResponse(
    const QByteArray& serverPubKey, const QByteArray& serverPreSharedKey,
    const QHostAddress& clientIPv4Address, const QHostAddress& clientIPv4Mask,
    const QHostAddress& serverIPv4Gateway, const QString& serverEndPointAddress,
    int serverEndPointPort, const QList<QHostAddress>& dns, const QList<QHostAddress>& routeAddress,
    const QList<int>& routeMask)
    : m_serverPubKey(serverPubKey)
    , m_serverPreSharedKey(serverPreSharedKey)
    , m_clientIPv4Address(clientIPv4Address)
    , m_clientIPv4Mask(clientIPv4Mask)
    , m_serverIPv4Gateway(serverIPv4Gateway)
    , m_serverEndPointAddress(serverEndPointAddress)
    , m_serverEndPointPort(serverEndPointPort)
    , m_dns(dns)
    , m_routeAddress(routeAddress)
    , m_routeMask(routeMask)
{
}

// The pre-shared key of the result is always empty, because the answer is not searched for one.
WireGuardSetupResponse WireGuardSetupResponse::parseServerResponse(const QJsonObject& object)
{
    // The order decides which message is given when several keys are missing: the first one in
    // this list wins.
    static const QList<QPair<QString, QString>> required = {
        {KEY_SERVER_PUBLIC_KEY, QStringLiteral("Server Public Key missing in Response")},
        {KEY_CLIENT_IPV4, QStringLiteral("Client IP missing in Response")},
        {KEY_DNS, QStringLiteral("DNS missing in Response")},
        {KEY_ROUTES, QStringLiteral("Routes missing in Response")},
        {KEY_SERVER_IPV4, QStringLiteral("Server Gateway missing in Response")},
        {KEY_VPN_SERVER_ADDRESS, QStringLiteral("Server IP missing in Response")},
        {KEY_VPN_SERVER_PORT, QStringLiteral("Server Port missing in Response")},
    };
    for (const auto& [key, error] : required) {
        // This tests presence, not type. A key with a null or a value of the wrong type passes
        // here and reads as an empty string or array further down.
        if (!object.contains(key)) {
            return WireGuardSetupResponse(error);
        }
    }

    // Trimming keeps a stray space or line break around the key from becoming part of it.
    const QByteArray serverPubKey = object.value(KEY_SERVER_PUBLIC_KEY).toString().trimmed().toUtf8();

    const QString clientText = object.value(KEY_CLIENT_IPV4).toString();
    const QStringList client = clientText.split(QLatin1Char('/'));
    // There must be exactly one slash: "address/24" splits into two parts. An empty text splits
    // into one part, so a client value that is not a string also ends here.
    if (client.size() != 2) {
        return WireGuardSetupResponse(QStringLiteral("Client IP is not correct ") + clientText);
    }
    const QHostAddress clientAddress(client.at(0));
    const QHostAddress clientMask = VpnBackendUtil().cidrToHostAddress(prefixOf(client.at(1)));

    const QString gatewayText = object.value(KEY_SERVER_IPV4).toString();
    const QStringList gateway = gatewayText.split(QLatin1Char('/'));
    // The prefix must be there for the shape to be accepted, but just the address part is used.
    if (gateway.size() != 2) {
        return WireGuardSetupResponse(QStringLiteral("Gateway IP is not correct ") + gatewayText);
    }
    const QHostAddress gatewayAddress(gateway.at(0));

    const QString routeText = object.value(KEY_ROUTES).toString();
    const QStringList route = routeText.split(QLatin1Char('/'));
    if (route.size() != 2) {
        return WireGuardSetupResponse(QStringLiteral("Route IP is not correct ") + routeText);
    }
    // One route is read, kept as two lists of one entry each; an address and its prefix belong
    // together by index.
    const QList<QHostAddress> routeAddress = {QHostAddress(route.at(0))};
    const QList<int> routeMask = {prefixOf(route.at(1))};

    QList<QHostAddress> dns;
    for (const QJsonValue& entry : object.value(KEY_DNS).toArray()) {
        const QHostAddress address(entry.toString());
        // An entry that is no address is dropped without an error, so the list may end up shorter
        // than the array, or empty.
        if (!address.isNull()) {
            dns.append(address);
        }
    }

    return WireGuardSetupResponse(serverPubKey, QByteArray(), clientAddress, clientMask,
                                  gatewayAddress, object.value(KEY_VPN_SERVER_ADDRESS).toString(),
                                  portOf(object.value(KEY_VPN_SERVER_PORT)), dns, routeAddress,
                                  routeMask);
}
