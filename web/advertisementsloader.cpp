/*
 * Polls the service for a banner and an announcement and passes them to the front end as one
 * message. Each timer tick runs checkAdvertisements, which posts a form through makeRequest; the
 * reply handler later signals either onRequestFailed or onRequestSuccess. On success both parts
 * are parsed before anything is sent, so the front end gets the complete pair or nothing. Failures
 * and unusable replies end in the debug log, and the next tick is the next attempt.
 */
#include "advertisementsloader.h"

#include "advertisementsloaderexception.h"
#include "formbody.h"
#include "loggedtext.h"
#include "replyhandler.h"
#include "webclock.h"

#include "buildconfig.h"
#include "buildkeys.h"
#include "config/backendsettings.h"
#include "messaging/advertisementmessage.h"
#include "messaging/vpnfrontend.h"
#include "model/connectionparameters.h"
#include "model/semver.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUrl>

#include <cmath>
#include <limits>

const QString AdvertisementsLoader::HALVOREN_ADVERTISEMENT_HOSTNAME = QStringLiteral(HALVOREN_WEBSITE_HOST);
// Built from the host name above. Statics of one source file are initialised in the order of their
// definitions, so the host name has to stay first.
const QString AdvertisementsLoader::HALVOREN_ADVERTISEMENT_API_URL
    = QStringLiteral("https://") + HALVOREN_ADVERTISEMENT_HOSTNAME + QStringLiteral("/announceapi.php");
const QString AdvertisementsLoader::HALVOREN_ADVERTISEMENT_API_KEY = QStringLiteral(HALVOREN_ANNOUNCEMENT_API_KEY);

namespace {

// A whole JSON number within 32 bits; anything else is 0.
int readInteger(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    // The range test has to come before the cast, because converting a double that does not fit an
    // int is undefined behaviour. 30.0 gives 30, while 3.5 and 2147483648 both give 0.
    if (number != std::trunc(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

// A JSON string; anything else is the empty text.
QString readText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

// Tests presence only, so a key with a value of the wrong type passes here and later reads as 0 or
// as the empty text. A missing "bid" gives the message "No bid in announcement message (in banner)
// received".
void require(const QJsonObject& json, const char* key, const char* part)
{
    if (!json.contains(QLatin1String(key))) {
        throw AdvertisementsLoaderException(
            QStringLiteral("No %1 in announcement message (in %2) received").arg(QLatin1String(key), QLatin1String(part)));
    }
}

} // namespace

// The network access manager and the front end are kept as a plain pointer and a reference and are
// not deleted here, so both must outlive the loader. The connection parameters are shared and stay
// alive with it.
AdvertisementsLoader::AdvertisementsLoader(QNetworkAccessManager* networkAccessManager, VpnFrontend& frontend,
                                           QSharedPointer<ConnectionParameters> connectionParameters,
                                           const QString& apiUrl)
    : m_networkAccessManager(networkAccessManager)
    , m_frontend(frontend)
    , m_connectionParameters(std::move(connectionParameters))
    , m_timer(WebClock::current().createTimer(this))
    , m_apiUrl(apiUrl)
{
    m_timer->setInterval(MILLISECONDS_INTERVAL);
    connect(m_timer, &WebTimer::timeout, this, &AdvertisementsLoader::checkAdvertisements);
}

AdvertisementsLoader::~AdvertisementsLoader()
{
    stopTimer();
}

void AdvertisementsLoader::startTimer()
{
    // Without this test a repeated call would reach start() again while the timer is running, and
    // could push the next check back.
    if (!m_timer->isActive()) {
        m_timer->start();
    }
}

void AdvertisementsLoader::stopTimer()
{
    m_timer->stop();
}

void AdvertisementsLoader::checkAdvertisements()
{
    qDebug() << "AdvertisementsLoader: Checking advertisements...";
    makeRequest();
}

QByteArray AdvertisementsLoader::requestBody()
{
    const BackendSettings settings;
    // The name goes out only if the user lets the program remember the credentials; otherwise
    // "vpnuser" is added with an empty text. The settings object is made anew for each request.
    const QString user = settings.remembersCredentials() ? settings.getUsername() : QString();
    return FormBody()
        .add("qelvver", SemVer(QStringLiteral(HALVOREN_VERSION)).toShortString())
        .add("osver", QSysInfo::productType() + QLatin1Char('-') + QSysInfo::productVersion())
        .add("key", HALVOREN_ADVERTISEMENT_API_KEY)
        .add("vpnuser", user)
        .toByteArray();
}

// Returns as soon as the request is posted; the outcome arrives later through the handler's
// signals. Each call posts a request of its own, whether or not the timer is running.
void AdvertisementsLoader::makeRequest()
{
    qDebug() << "AdvertisementsLoader: get Advertisements";
    QNetworkRequest request{QUrl(m_apiUrl)};
    // Has the manager ask the network even where a cached reply exists.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt's default for a form, named so that Qt does not warn of it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_networkAccessManager->post(request, requestBody());
    // The handler is given the limits for this reply: 45 seconds and a size of 5120000.
    ReplyHandler* handler = WebClock::current().watchReply(reply, QStringLiteral("AdvertisementsLoader::checkAdvertisements"),
                                                           REQUEST_TIMEOUT_MS, MAXIMUM_CONFIGURATION_RESPONSE_SIZE);
    // The three kinds of failure share one slot, as none of them needs a different answer. Since
    // the loader is the receiver, Qt drops these connections when it is destroyed, and a late
    // reply then calls nothing.
    connect(handler, &ReplyHandler::failure, this, &AdvertisementsLoader::onRequestFailed);
    connect(handler, &ReplyHandler::unauthorized, this, &AdvertisementsLoader::onRequestFailed);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &AdvertisementsLoader::onRequestFailed);
    connect(handler, &ReplyHandler::success, this, &AdvertisementsLoader::onRequestSuccess);
}

void AdvertisementsLoader::onRequestFailed()
{
    qDebug() << "Check advertisement through API failed";
}

void AdvertisementsLoader::onRequestSuccess(const QByteArray& body)
{
    qDebug() << "Check advertisement through API succeeded";
    // A body that is not valid JSON, or whose top level is not an object, becomes an empty object
    // here and is reported below as a missing banner.
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    try {
        if (!json.contains(QStringLiteral("banner"))) {
            throw AdvertisementsLoaderException(QStringLiteral("No Banner in announcement message received"));
        }
        if (!json.contains(QStringLiteral("announcement"))) {
            throw AdvertisementsLoaderException(QStringLiteral("No Announcement in announcement message received"));
        }
        // A "banner" that is no object turns into an empty one, so parseBanner throws for "bid",
        // the first key it requires. The announcement fails in the same way at "aid".
        const AdvertisementBanner banner = parseBanner(json.value(QStringLiteral("banner")).toObject());
        const AdvertisementAnnouncement announcement
            = parseAnnouncement(json.value(QStringLiteral("announcement")).toObject());
        sendAdvertisementToFrontend(banner, announcement);
    } catch (const AdvertisementsLoaderException& exception) {
        qDebug().noquote() << QStringLiteral("AdvertisementsLoaderException: ") + exception.toString();
        qDebug().noquote() << QStringLiteral("Warning: unexpected advertisement received: ") + LoggedText::body(body);
    }
}

// The service's keys differ from those of the front-end message: "bid" 12, "btext" "Hello" and
// "btimeout" 30 become a banner that is later written with "id", "text" and "timeout".
AdvertisementBanner AdvertisementsLoader::parseBanner(const QJsonObject& banner)
{
    for (const char* key : {"bid", "btext", "btimeout"}) {
        require(banner, key, "banner");
    }
    return AdvertisementBanner(readInteger(banner.value(QStringLiteral("bid"))),
                               readText(banner.value(QStringLiteral("btext"))),
                               readInteger(banner.value(QStringLiteral("btimeout"))));
}

AdvertisementAnnouncement AdvertisementsLoader::parseAnnouncement(const QJsonObject& announcement)
{
    // "awidth" and "aheight" are left out of this list on purpose of being optional: when absent
    // they read as 0 below.
    for (const char* key : {"aid", "atitle", "aimg", "atext", "atimeout"}) {
        require(announcement, key, "announcement");
    }
    return AdvertisementAnnouncement(readInteger(announcement.value(QStringLiteral("aid"))),
                                     readText(announcement.value(QStringLiteral("atitle"))),
                                     readText(announcement.value(QStringLiteral("aimg"))),
                                     readText(announcement.value(QStringLiteral("atext"))),
                                     readInteger(announcement.value(QStringLiteral("atimeout"))),
                                     readInteger(announcement.value(QStringLiteral("awidth"))),
                                     readInteger(announcement.value(QStringLiteral("aheight"))));
}

// Reached only after both parts were parsed. The connection parameters go along in the same
// message.
void AdvertisementsLoader::sendAdvertisementToFrontend(const AdvertisementBanner& banner,
                                                       const AdvertisementAnnouncement& announcement)
{
    qDebug() << "Send advertisement to frontend";
    m_frontend.advertisement(AdvertisementMessage::GetAdvertisementMessage(m_connectionParameters, banner, announcement));
}
