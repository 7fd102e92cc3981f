#pragma once

#include "advertisementannouncement.h"
#include "advertisementbanner.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class QNetworkAccessManager;
class VpnFrontend;
class WebTimer;

// Asks the service for its banner and announcement every 15 minutes while
// a tunnel is connected, and hands them to the front end. The tunnel's
// handler starts and stops it; nothing is remembered between checks.
class AdvertisementsLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 MILLISECONDS_INTERVAL = 900000;
    static constexpr qint64 MAXIMUM_CONFIGURATION_RESPONSE_SIZE = 5120000;
    static constexpr int REQUEST_TIMEOUT_MS = 45000;
    static const QString HALVOREN_ADVERTISEMENT_HOSTNAME;
    static const QString HALVOREN_ADVERTISEMENT_API_URL;
    static const QString HALVOREN_ADVERTISEMENT_API_KEY;

    // Stopped until startTimer(). `apiUrl` is the service's announcement
    // address unless a test points it elsewhere.
    AdvertisementsLoader(QNetworkAccessManager* networkAccessManager, VpnFrontend& frontend,
                         QSharedPointer<ConnectionParameters> connectionParameters,
                         const QString& apiUrl = HALVOREN_ADVERTISEMENT_API_URL);
    ~AdvertisementsLoader() override;

    // The first check comes one interval after the start; a running timer
    // keeps its schedule.
    void startTimer();
    void stopTimer();

    // The form the service expects.
    static QByteArray requestBody();
    // Throw AdvertisementsLoaderException for a missing required key.
    static AdvertisementBanner parseBanner(const QJsonObject& banner);
    static AdvertisementAnnouncement parseAnnouncement(const QJsonObject& announcement);

public slots:
    void checkAdvertisements();
    void makeRequest();
    void onRequestFailed();
    void onRequestSuccess(const QByteArray& body);

private:
    void sendAdvertisementToFrontend(const AdvertisementBanner& banner, const AdvertisementAnnouncement& announcement);

    QNetworkAccessManager* m_networkAccessManager;
    VpnFrontend& m_frontend;
    QSharedPointer<ConnectionParameters> m_connectionParameters;
    WebTimer* m_timer;
    QString m_apiUrl;
};
