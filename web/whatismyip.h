#pragma once

#include "config/halvorenserversite.h"
#include "messaging/connectedstate.h"
#include "model/semver.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class WebTimer;

// Finds the computer's public IP address (through the tunnel while one is
// up) and reports each step of the detection: detecting (once per attempt),
// then detected with the address or failed. The address is asked of the
// what-is-my-IP service of a WireGuard server of another site than the one
// being connected to, or of the service's default address when there is
// none.
class WhatIsMyIp : public QObject
{
    Q_OBJECT

public:
    static const QString WHATISMYIP_API_ENDPOINT;
    static constexpr int MAXIMUM_ATTEMPTS = 20;
    // The answer is one address: a server that keeps sending is cut off
    // rather than read into memory without end.
    static constexpr long long MAXIMUM_RESPONSE_SIZE = 64000;

    WhatIsMyIp(QNetworkAccessManager* networkAccessManager, const QString& applicationName, const SemVer& version,
               const QString& defaultUrl, QObject* parent = nullptr);

    // The WireGuard sites of the installed configuration, less dedicated-IP
    // ones.
    static QList<HalvorenServerSite> getServerSitesWithWhatIsMyIpService();
    // Later detections never ask `site` itself.
    void setCurrentVpnServer(const HalvorenServerSite& site);

    // The address of the next request.
    QString getWhatIsMyIpUrl() const;
    // Milliseconds before each attempt's request, and its reply time-out.
    int waitTimeBeforeDoQuery() const;
    int connectionTimeout() const;

signals:
    void updateIp(ConnectedState::PublicIpDetectionState state, const QHostAddress& address, int attempt);

public slots:
    // While a detection runs this only numbers its attempts from 1 again.
    void queryMyIp();

private slots:
    void onSuccess(const QByteArray& body);
    void onFailure();
    void sendQuery();

private:
    bool isIpAlreadyBeingDetected();
    void doQueryMyIp();
    void finishUpdating(ConnectedState::PublicIpDetectionState state, const QHostAddress& address, int attempt);

    QNetworkAccessManager* m_networkAccessManager;
    QString m_applicationName;
    SemVer m_version;
    int m_attempt = 0;
    QString m_defaultUrl;
    QList<HalvorenServerSite> m_candidateSites;
    WebTimer* m_waitTimer;
};
