/*
 * Runs one public-address detection at a time as a chain of delayed HTTPS requests. A query raises
 * the attempt count, signals that detection is under way and starts a timer; when it fires, a
 * request goes to a randomly drawn candidate site, and the reply handler's signals lead to a
 * result or to the next attempt. The attempt count is the shared state: 0 means idle, anything
 * else means a detection is running, and it also sets the reply time-out. Excluding the current
 * server's site affects requests whose address has not yet been built.
 */
#include "whatismyip.h"

#include "loggedtext.h"
#include "replyhandler.h"
#include "webclock.h"

#include "config/dnsjson.h"
#include "config/halvorenconfig.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>

const QString WhatIsMyIp::WHATISMYIP_API_ENDPOINT = QStringLiteral("/api/v1/whatismyip");

namespace {

// The address to ask of a site's servers: host names stand for the
// addresses the configuration's host-name list gives them, one pool each;
// literal addresses form one more pool. Pools and their addresses are
// shuffled, and the first address wins; null when there is none.
QHostAddress shuffledFirstAddress(const QStringList& servers)
{
    const DnsJson dnsJson = DnsJson::getDefaultDnsJson();
    QList<QList<QHostAddress>> pools;
    QList<QHostAddress> literalAddresses;
    for (const QString& server : servers) {
        const QHostAddress address(server);
        if (!address.isNull()) {
            literalAddresses.append(address);
        } else {
            pools.append(dnsJson.resolve(server));
        }
    }
    // May be empty when every server is a host name; the loop at the end skips empty pools.
    pools.append(literalAddresses);

    QRandomGenerator* random = QRandomGenerator::global();
    // Shuffling the pools before their contents gives each non-empty pool the same chance,
    // whatever its size. With one host name of three addresses and two literal ones, each pool
    // wins half the time, so a host address has a chance of 1/6 and a literal one 1/4.
    std::shuffle(pools.begin(), pools.end(), *random);
    for (QList<QHostAddress>& pool : pools) {
        std::shuffle(pool.begin(), pool.end(), *random);
    }
    for (const QList<QHostAddress>& pool : std::as_const(pools)) {
        if (!pool.isEmpty()) {
            return pool.first();
        }
    }
    return QHostAddress();
}

} // namespace

WhatIsMyIp::WhatIsMyIp(QNetworkAccessManager* networkAccessManager, const QString& applicationName,
                       const SemVer& version, const QString& defaultUrl, QObject* parent)
    : QObject(parent)
    , m_networkAccessManager(networkAccessManager)
    , m_applicationName(applicationName)
    , m_version(version)
    , m_defaultUrl(defaultUrl)
    , m_candidateSites(getServerSitesWithWhatIsMyIpService())
    , m_waitTimer(WebClock::current().createTimer(this))
{
    // Each attempt starts the timer itself; a repeating timer would send further requests while a
    // reply is still awaited.
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &WebTimer::timeout, this, &WhatIsMyIp::sendQuery);
}

QList<HalvorenServerSite> WhatIsMyIp::getServerSitesWithWhatIsMyIpService()
{
    QList<HalvorenServerSite> sites = HalvorenConfig::getServerSites();
    sites.removeIf([](const HalvorenServerSite& site) { return site.hasDedicatedIp() || !site.isWireGuardSupported(); });
    return sites;
}

void WhatIsMyIp::setCurrentVpnServer(const HalvorenServerSite& site)
{
    // Starts from the full list again, so a site excluded by an earlier call becomes a candidate
    // once more and changes in the configuration are picked up.
    m_candidateSites = getServerSitesWithWhatIsMyIpService();
    m_candidateSites.removeAll(site);
}

void WhatIsMyIp::queryMyIp()
{
    qDebug() << "WhatIsMyIp/QueryMyIp";
    if (isIpAlreadyBeingDetected()) {
        return;
    }
    doQueryMyIp();
}

bool WhatIsMyIp::isIpAlreadyBeingDetected()
{
    if (m_attempt == 0) {
        return false;
    }
    qDebug() << "Ip is already being detected...";
    qDebug() << "Reset counter";
    // Back to 1 and not 0, since 0 would mark the detection as idle and let the next query start a
    // second chain beside this one. The pending timer or request carries on untouched; if it
    // fails, the next attempt is number 2.
    m_attempt = 1;
    return true;
}

int WhatIsMyIp::waitTimeBeforeDoQuery() const
{
    return std::max(5000, m_attempt * m_attempt);
}

int WhatIsMyIp::connectionTimeout() const
{
    // Grows with the square of the attempt, but never below ten seconds: attempts 1 and 2 get
    // 10000 ms, attempt 3 gets 18000 and attempt 20 gets 800000.
    return std::max(10000, 2000 * m_attempt * m_attempt);
}

void WhatIsMyIp::doQueryMyIp()
{
    qDebug().noquote() << QStringLiteral("WhatIsMyIp/DoQueryMyIp: count=") + QString::number(m_attempt);
    // Counted before the signal and the wait, so the first attempt is reported as 1 and the
    // detection already counts as running while the timer is pending.
    ++m_attempt;
    emit updateIp(ConnectedState::PublicIpDetectionState::Detecting, QHostAddress(), m_attempt);
    m_waitTimer->setInterval(waitTimeBeforeDoQuery());
    m_waitTimer->start();
}

// Draws site, port and address at random on each call, so two calls can give different results and
// a retry may reach another server.
QString WhatIsMyIp::getWhatIsMyIpUrl() const
{
    if (m_candidateSites.isEmpty()) {
        qWarning() << "No WhatIsMyIp server found, back to default url";
        return m_defaultUrl;
    }
    QRandomGenerator* random = QRandomGenerator::global();
    // The emptiness check above must come first, as there is no valid index to draw from an empty
    // list; the same holds for the ports below.
    const HalvorenServerSite& site = m_candidateSites.at(random->bounded(m_candidateSites.size()));
    const QStringList servers = site.getWireguardRemoteServersList();
    if (servers.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No WhatIsMyIp url found for the selected server id ") + site.getId()
                + QStringLiteral(", back to default url");
        return m_defaultUrl;
    }
    const QList<int> ports = site.getWireguardRemotePortList();
    if (ports.isEmpty()) {
        qWarning().noquote() << QStringLiteral("No WhatIsMyIp port found for the selected server id ") + site.getId()
                + QStringLiteral(", back to default url");
        return m_defaultUrl;
    }
    const int port = ports.at(random->bounded(ports.size()));

    // Through QUrl, so an IPv6 address gets its brackets.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(shuffledFirstAddress(servers).toString());
    url.setPort(port);
    url.setPath(WHATISMYIP_API_ENDPOINT);
    return url.toString();
}

void WhatIsMyIp::sendQuery()
{
    // Built after the wait, not before it, so a change of the current server in the meantime still
    // counts. It is kept in a variable so that the log shows the very address requested.
    const QString url = getWhatIsMyIpUrl();
    qDebug().noquote() << QStringLiteral("WhatIsMyIp: querying ip to: ") + url;

    QNetworkRequest request{QUrl(url)};
    // This is a copy; the protocol minimum takes effect only once it is set back on the request.
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    // A cached answer could name the address from before the tunnel went up or down.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The connection ends with the request. A WireGuard server answers on
    // the port of its setup API, and Qt hands every request to a server the
    // connection that one of them opened, kept as long as that one asked:
    // left open, it would carry the setup requests of later connects, and
    // its TLS context would keep the sessions of all their handshakes.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    request.setRawHeader("User-Agent",
                         tr("%1/%2 (%3)").arg(m_applicationName, m_version.toString(), QStringLiteral("MacOSX")).toUtf8());

    QNetworkReply* reply = m_networkAccessManager->get(request);
    ReplyHandler* handler = WebClock::current().watchReply(reply, QStringLiteral("WhatIsMyIp/DoQueryMyIp"),
                                                           connectionTimeout(), MAXIMUM_RESPONSE_SIZE);
    connect(handler, &ReplyHandler::success, this, &WhatIsMyIp::onSuccess);
    connect(handler, &ReplyHandler::failure, this, &WhatIsMyIp::onFailure);
    // A refused or failed handshake counts like any other failure and uses up one attempt.
    connect(handler, &ReplyHandler::unauthorized, this, &WhatIsMyIp::onFailure);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WhatIsMyIp::onFailure);
}

void WhatIsMyIp::onSuccess(const QByteArray& body)
{
    qDebug().noquote() << QStringLiteral("WhatIsMyIp/OnSuccess: ip address=") + LoggedText::body(body);
    // A line end after the address is no reason to fail.
    const QHostAddress address(QString::fromUtf8(body).trimmed());
    // An answer that arrives but is no address ends the detection at once; only failed requests
    // are retried.
    if (address.isNull()) {
        qDebug() << "WhatIsMyIp/OnSuccess Warning: ip address is not valid";
        finishUpdating(ConnectedState::PublicIpDetectionState::Failed, QHostAddress(), m_attempt);
        return;
    }
    finishUpdating(ConnectedState::PublicIpDetectionState::Detected, address, m_attempt);
}

void WhatIsMyIp::onFailure()
{
    qDebug() << "WhatIsMyIp/OnFailure";
    // The count includes the attempt that just failed: after the 19th failure a 20th request
    // follows, and after the 20th the detection ends.
    if (m_attempt >= MAXIMUM_ATTEMPTS) {
        qDebug() << "WhatIsMyIp/OnFailure: giving up";
        finishUpdating(ConnectedState::PublicIpDetectionState::Failed, QHostAddress(), m_attempt);
        return;
    }
    qDebug() << "WhatIsMyIp/OnFailure: retrying";
    doQueryMyIp();
}

void WhatIsMyIp::finishUpdating(ConnectedState::PublicIpDetectionState state, const QHostAddress& address, int attempt)
{
    emit updateIp(state, address, attempt);
    // Reset after the signal, so a directly connected slot still finds the detection running.
    // Without the reset, later queries would only renumber attempts and never start one.
    m_attempt = 0;
}
