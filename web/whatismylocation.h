#pragma once

#include "model/geolocation.h"
#include "model/semver.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

// Asks the service's location look-up where the computer's public address
// lies: latitude, longitude and the three-letter country code.
class WhatIsMyLocation : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAXIMUM_ATTEMPTS = 20;
    // A small JSON object; anything longer is refused before it fills memory.
    static constexpr long long MAXIMUM_RESPONSE_SIZE = 1000000;

    WhatIsMyLocation(QNetworkAccessManager* networkAccessManager, const QString& applicationName,
                     const SemVer& version, const QString& url, QObject* parent = nullptr);

    // Makes every reply and failure be ignored until the next query; the
    // request under way is not cancelled.
    void abort();
    // The reply time-out of the attempt under way, in milliseconds.
    int connectionTimeout() const;

signals:
    void updateLocation(const GeoLocation& location);

public slots:
    void queryMyLocation();

private slots:
    void onSuccess(const QByteArray& body);
    void onFailure();

private:
    void doQueryMyLocation();

    QNetworkAccessManager* m_networkAccessManager;
    QString m_applicationName;
    SemVer m_version;
    QString m_url;
    int m_attempt = 0;
    bool m_aborted = false;
};
