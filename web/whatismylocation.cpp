/*
 * Fetches a JSON location over the network and signals it as coordinates with a country code. A
 * query resets the attempt count and the abort flag, then sends a request; a failure sends the
 * next one straight away, with a longer time-out, until the attempts run out. The abort flag is
 * checked when a reply or failure arrives, so it also ends the chain of retries.
 */
#include "whatismylocation.h"

#include "replyhandler.h"
#include "webclock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <cmath>

namespace {

// The service writes the coordinates as JSON strings; anything else is 0.
double coordinate(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    // The string "48.5" gives 48.5, while the bare JSON number 48.5 gives 0, as does a missing
    // key.
    if (!value.isString()) {
        return 0;
    }
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    // Neither "nan" nor "inf" is a place on earth.
    return ok && std::isfinite(number) ? number : 0;
}

} // namespace

WhatIsMyLocation::WhatIsMyLocation(QNetworkAccessManager* networkAccessManager, const QString& applicationName,
                                   const SemVer& version, const QString& url, QObject* parent)
    : QObject(parent)
    , m_networkAccessManager(networkAccessManager)
    , m_applicationName(applicationName)
    , m_version(version)
    , m_url(url)
{
}

void WhatIsMyLocation::queryMyLocation()
{
    qDebug() << "WhatIsMyLocation/QueryMyLocation";
    m_attempt = 0;
    m_aborted = false;
    doQueryMyLocation();
}

void WhatIsMyLocation::abort()
{
    m_aborted = true;
}

int WhatIsMyLocation::connectionTimeout() const
{
    // Attempt 1 gets 2000 ms, attempt 2 gets 8000 and attempt 20 gets 800000.
    return 2000 * m_attempt * m_attempt;
}

void WhatIsMyLocation::doQueryMyLocation()
{
    qDebug().noquote() << QStringLiteral("WhatIsMyLocation/doQueryMyLocation: count=") + QString::number(m_attempt);
    // Must come before the time-out is worked out below, which would otherwise be 0 for the first
    // attempt.
    ++m_attempt;
    QNetworkRequest request{QUrl(m_url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("User-Agent",
                         tr("%1/%2 (%3)").arg(m_applicationName, m_version.toString(), QStringLiteral("MacOSX")).toUtf8());

    QNetworkReply* reply = m_networkAccessManager->get(request);
    ReplyHandler* handler = WebClock::current().watchReply(reply, QStringLiteral("WhatIsMyLocation/doQueryMyLocation"),
                                                           connectionTimeout(), MAXIMUM_RESPONSE_SIZE);
    connect(handler, &ReplyHandler::success, this, &WhatIsMyLocation::onSuccess);
    connect(handler, &ReplyHandler::failure, this, &WhatIsMyLocation::onFailure);
    connect(handler, &ReplyHandler::unauthorized, this, &WhatIsMyLocation::onFailure);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WhatIsMyLocation::onFailure);
}

void WhatIsMyLocation::onSuccess(const QByteArray& body)
{
    if (m_aborted) {
        return;
    }
    // A body that is not a JSON object yields an empty one, so the signal is still sent, with 0, 0
    // and an empty country code.
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    const double latitude = coordinate(json, QStringLiteral("latitude"));
    const double longitude = coordinate(json, QStringLiteral("longitude"));
    const QString countryCode = json.value(QStringLiteral("country_code3")).toString();
    qDebug().noquote() << QStringLiteral("WhatIsMyLocation/OnSuccess: location=%1, %2").arg(latitude).arg(longitude);
    emit updateLocation(GeoLocation(latitude, longitude, countryCode));
}

void WhatIsMyLocation::onFailure()
{
    // Returning before the retry is what stops an aborted query from sending more requests.
    if (m_aborted) {
        return;
    }
    qDebug() << "WhatIsMyLocation/OnFailure";
    if (m_attempt >= MAXIMUM_ATTEMPTS) {
        qDebug() << "WhatIsMyLocation/OnFailure: giving up";
        // No signal is sent here, so listeners are not told that the look-up ended without a
        // location.
        return;
    }
    qDebug() << "WhatIsMyLocation/OnFailure: retrying";
    doQueryMyLocation();
}
