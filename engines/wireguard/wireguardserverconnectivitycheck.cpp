/*
 * Tests whether the network still reaches the service by sending one HTTPS request to a randomly
 * drawn server other than the current one. The pool of candidates is built once, in the
 * constructor, and reshuffled for each draw. checkConnectivity picks an address, builds the URL
 * and sends the request, then returns; the reply handler's signals later lead to one of three
 * slots. These reduce the outcome to two signals, where a refusal counts as reached.
 */
#include "wireguardserverconnectivitycheck.h"

#include "backend/ippoollist.h"
#include "backend/ippoolutilities.h"
#include "backend/shuffleippoollist.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "web/loggedtext.h"
#include "web/replyhandler.h"
#include "web/webclock.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

const QString WireGuardServerConnectivityCheck::WHATISMYIP_API_ENDPOINT = QStringLiteral("/api/v1/whatismyip");

// The pool is a snapshot taken here: sites added or removed later do not change it for the life of
// this object.
WireGuardServerConnectivityCheck::WireGuardServerConnectivityCheck(QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_pool(getServerSitesWithWhatIsMyIpService())
{
}

QSharedPointer<IpPoolList> WireGuardServerConnectivityCheck::getServerSitesWithWhatIsMyIpService()
{
    QList<QString> servers;
    for (const HalvorenServerSite& site : HalvorenConfig::getServerSites()) {
        // Both conditions must hold for a site's servers to enter the pool; a site with a
        // dedicated IP is left out even when it supports WireGuard.
        if (!site.hasDedicatedIp() && site.isWireGuardSupported()) {
            servers += site.getWireguardRemoteServersList();
        }
    }
    QSharedPointer<IpPoolList> pool = IpPoolUtilities::getShuffleIpPoolListFromConfig(servers);
    pool->shuffleIps();
    return pool;
}

QString WireGuardServerConnectivityCheck::getWhatIsMyIpUrl(const QString& ip, int port)
{
    return QStringLiteral("https://") + ip + QLatin1Char(':') + QString::number(port) + WHATISMYIP_API_ENDPOINT;
}

// Returns without a signal when no other server can be drawn, so a caller must not wait for an
// answer without a limit of its own.
void WireGuardServerConnectivityCheck::checkConnectivity(const QString& currentServerIp, int port)
{
    qDebug() << "WireGuardServerConnectivityCheck/checkConnectivity";
    QHostAddress address;
    // Each round shuffles again and looks at the first address. With MAXIMUM_DRAWS at 11, draws 1
    // to 11 are compared with the current server and draw 12 gives up before comparing. Without
    // this limit, a pool that holds just the current server would loop forever.
    for (int draw = 1;; ++draw) {
        m_pool->shuffleIps();
        address = m_pool->getFirstIp();
        // An empty pool ends the check here on the first draw.
        if (address.isNull()) {
            qDebug() << "WireGuardServerConnectivityCheck - Warning: no Ip found in pool";
            return;
        }
        if (draw > MAXIMUM_DRAWS) {
            qDebug() << "WireGuardServerConnectivityCheck - Warning: no other Ip found other that current server";
            return;
        }
        // The comparison is on text, so currentServerIp must be written the way
        // QHostAddress::toString writes it.
        if (address.toString() != currentServerIp) {
            break;
        }
    }
    const QString url = getWhatIsMyIpUrl(address.toString(), port);
    qDebug().noquote() << "WireGuardServerConnectivityCheck: querying ip to: " + url;

    // The braces matter: with round brackets this line would declare a function instead of a
    // request.
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    // An answer from the cache would say nothing about whether the server can be reached now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The connection ends with the request, as the setup API's own do: the
    // server's setup requests would ride on it otherwise.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    QNetworkReply* reply = m_manager->get(request);
    ReplyHandler* handler = WebClock::current().watchReply(
        reply, QStringLiteral("WireGuardServerConnectivityCheck/checkConnectivity"), connectionTimeout(),
        MAXIMUM_RESPONSE_SIZE);
    connect(handler, &ReplyHandler::success, this, &WireGuardServerConnectivityCheck::onSuccess);
    connect(handler, &ReplyHandler::failure, this, &WireGuardServerConnectivityCheck::onNetworkFailure);
    // Refusal and TLS failure share a slot apart from network failure, because they lead to the
    // opposite signal.
    connect(handler, &ReplyHandler::unauthorized, this, &WireGuardServerConnectivityCheck::onFailure);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WireGuardServerConnectivityCheck::onFailure);
}

void WireGuardServerConnectivityCheck::onSuccess(const QByteArray& responseBody)
{
    qDebug().noquote() << "WireGuardServerConnectivityCheck/onSuccess - response body:"
                       << LoggedText::body(responseBody);
    emit connectivitySuccess();
}

void WireGuardServerConnectivityCheck::onNetworkFailure()
{
    qDebug() << "WireGuardServerConnectivityCheck/onNetworkFailure";
    emit connectivityFailure();
}

void WireGuardServerConnectivityCheck::onFailure()
{
    qDebug() << "WireGuardServerConnectivityCheck/onFailure - this is not a network failure";
    emit connectivitySuccess();
}
