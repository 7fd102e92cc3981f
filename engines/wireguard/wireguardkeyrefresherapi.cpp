/*
 * Fetches a new private key in asynchronous steps: getWireguardKey() starts the name lookup,
 * onHostLookedUp() collects the usable addresses, makeRequest() sets up routes and posts the form,
 * and the reply handler's signal leads to parseResponse() or to one of the failure slots. Only
 * onFailure() posts again; the other outcomes end the request with a signal. The addresses found
 * by the lookup are kept in m_addresses, which serves each post and tells the destructor which
 * routes to release, so the object has to live until the answer is in.
 */
#include "wireguardkeyrefresherapi.h"

#include "backend/ippoolinterface.h"
#include "buildconfig.h"
#include "platform/macos/osabstraction.h"
#include "web/formbody.h"
#include "web/replyhandler.h"
#include "web/webclock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

// Has to stay above apiUrl, which is built from it: statics of one source file are initialised in
// the order of their definitions.
const QString WireGuardKeyRefresherApi::serverHostname = QStringLiteral("wgkeys." HALVOREN_ORGANIZATION_DOMAIN);
const QString WireGuardKeyRefresherApi::apiUrl =
    QStringLiteral("https://") + WireGuardKeyRefresherApi::serverHostname + QStringLiteral("/wgapi.php");

WireGuardKeyRefresherApi::WireGuardKeyRefresherApi(QNetworkAccessManager* manager, OsAbstraction& os,
                                                   const QString& username, const QString& ip, const QString& token)
    : m_manager(manager)
    , m_os(os)
    , m_lookup(os.getCurrentDNSAddresses())
    , m_username(username)
    , m_ip(ip)
    , m_token(token)
{
    // Done before any lookup can start, so the DNS queries already find their route. The server
    // list itself is asked for once, in the initialiser above.
    m_os.protectRouteToDNS();
    connect(&m_lookup, &UnboundDnsLookup::finished, this, &WireGuardKeyRefresherApi::onHostLookedUp);
}

WireGuardKeyRefresherApi::~WireGuardKeyRefresherApi()
{
    // Counterpart of the constructor's call and of the routes set in makeRequest(). An address is
    // in the list once however many attempts were made, so it is released once.
    m_os.removeRouteToDNS();
    for (const QHostAddress& address : std::as_const(m_addresses)) {
        m_os.releaseProtectedHostRoute(address);
    }
}

void WireGuardKeyRefresherApi::getWireguardKey()
{
    m_attempt = 1;
    m_lookup.setName(serverHostname);
    m_lookup.lookup();
}

void WireGuardKeyRefresherApi::onHostLookedUp()
{
    qDebug() << "WireGuardKeyRefresherApi::onHostLookedUp()";
    // A failed lookup is only logged here. The check for an empty list below decides, so addresses
    // kept from an earlier lookup of this object can still serve.
    if (m_lookup.error() != Unbound::ERROR_NONE) {
        qDebug().noquote() << "WireGuardKeyRefresherApi Warning: DNS Lookup failed for: " + m_lookup.getName()
                                  + " errorStr: " + m_lookup.errorString()
                                  + " error code: " + QString::number(static_cast<int>(m_lookup.error()));
    } else {
        qDebug().noquote() << "WireGuardKeyRefresherApi: look up done for: " + m_lookup.getName();
        for (const QHostAddress& address : m_lookup.hostAddressRecords()) {
            // Takes IPv4 records of the requested name only; the name is compared without regard
            // to letter case, as DNS names are. The last condition keeps duplicates out, and those
            // are logged as ignored too.
            if (m_lookup.getName().compare(serverHostname, Qt::CaseInsensitive) == 0
                && address.protocol() == QAbstractSocket::IPv4Protocol && IpPoolInterface::isValidIpAddress(address)
                && !m_addresses.contains(address)) {
                m_addresses.append(address);
            } else {
                qDebug().noquote() << "Ignoring additional record for hostname: " + m_lookup.getName()
                                          + " IP: " + address.toString();
            }
        }
    }
    if (m_addresses.isEmpty()) {
        qDebug().noquote() << "WireGuardKeyRefresherApi: No ip found for hostname: " + m_lookup.getName();
        emit wireguardKeyRefreshFailed();
        return;
    }
    makeRequest();
}

void WireGuardKeyRefresherApi::makeRequest()
{
    qDebug() << "WireGuardKeyRefresherApi/getWireguardKey";
    // The URL carries the host name, so the address of the connection is not picked here: all
    // collected ones get their route, and they get it before the post goes out. A retry passes
    // here again and renews them.
    for (const QHostAddress& address : std::as_const(m_addresses)) {
        m_os.ensureHostRouteIsProtected(address);
    }
    QNetworkRequest request{QUrl(apiUrl)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Named as Qt would default it, so that Qt does not warn of it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // Each value percent-encoded: a user name or token holding "&", "=",
    // "+" or "%" stays one field.
    const QByteArray body = FormBody().add("username", m_username).add("ip", m_ip).add("token", m_token).toByteArray();
    QNetworkReply* reply = m_manager->post(request, body);
    // Each attempt has a reply and a handler of its own, and so the full 45 seconds and its own
    // size limit.
    ReplyHandler* handler = WebClock::current().watchReply(reply, QStringLiteral("WireGuardKeyRefresherApi/getWireguardKey"),
                                                           REQUEST_TIMEOUT_MS, MAXIMUM_CONFIGURATION_RESPONSE_SIZE);
    connect(handler, &ReplyHandler::failure, this, &WireGuardKeyRefresherApi::onFailure);
    connect(handler, &ReplyHandler::unauthorized, this, &WireGuardKeyRefresherApi::onUnauthorized);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WireGuardKeyRefresherApi::onSslHandShakeFailure);
    connect(handler, &ReplyHandler::success, this, &WireGuardKeyRefresherApi::parseResponse);
}

void WireGuardKeyRefresherApi::onFailure()
{
    qDebug() << "WireGuardKeyRefresherApi: WireGuard Key refresh failed";
    // The counter starts at 1 for the first post. With a maximum of 6, failures at 1 to 5 post
    // again and the failure at 6 gives up, which makes six posts in all. A retry follows at once
    // and reuses the addresses without a new lookup.
    if (m_attempt < MAXIMUM_ATTEMPTS) {
        ++m_attempt;
        makeRequest();
        return;
    }
    emit wireguardKeyRefreshFailed();
}

// Not retried: another attempt would send the same user name and token.
void WireGuardKeyRefresherApi::onUnauthorized()
{
    qDebug() << "WireGuardKeyRefresherApi: onUnauthorized";
    emit wireguardKeyRefreshFailed();
}

void WireGuardKeyRefresherApi::onSslHandShakeFailure()
{
    qDebug() << "WireGuardKeyRefresherApi: onSslHandShakeFailure";
    emit wireguardKeyRefreshFailed();
}

WireGuardKeyRefresherApi::Answer WireGuardKeyRefresherApi::readAnswer(const QByteArray& response, const QString& ip)
{
    // Text that is not JSON, or JSON that is not an object, gives an empty object here and is
    // refused by the next check as lacking its elements.
    const QJsonObject object = QJsonDocument::fromJson(response).object();
    // A key that is no text, or empty, would replace the stored one with
    // nothing: it counts as missing.
    const QJsonValue key = object.value(QStringLiteral("wireguard-privatekey"));
    if (!object.contains(QStringLiteral("ip")) || !key.isString() || key.toString().isEmpty()) {
        return {QString(), QStringLiteral("WireGuardKeyRefresherApi: response does not contain the expected elements ip "
                                          "and wireguard-privatekey")};
    }
    // Compared as text, character by character. An "ip" that is not a JSON string reads as empty
    // and so does not match a requested address.
    if (object.value(QStringLiteral("ip")).toString() != ip) {
        return {QString(), QStringLiteral("WireGuardKeyRefresherApi: response ip do not correspond to the requested ip")};
    }
    return {key.toString(), QString()};
}

void WireGuardKeyRefresherApi::parseResponse(const QByteArray& response)
{
    m_attempt = 1;
    qDebug() << "WireGuardKeyRefresherApi parsing response...";
    const Answer answer = readAnswer(response, m_ip);
    // An empty error text is what marks success. The error texts are fixed and hold nothing of the
    // response, so logging them does not reveal a key. A refused answer is final and is not asked
    // for again.
    if (!answer.error.isEmpty()) {
        qDebug().noquote() << answer.error;
        emit wireguardKeyRefreshFailed();
        return;
    }
    emit wireguardKeyReceived(answer.key);
}
