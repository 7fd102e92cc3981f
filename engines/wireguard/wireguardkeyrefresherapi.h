#pragma once

#include "backend/unbounddnslookup.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class OsAbstraction;
class QNetworkAccessManager;

// One request for a fresh WireGuard private key of a dedicated-IP site at
// the service's key service. The host is resolved past the system's
// resolver with the machine's current DNS servers, and host routes to it
// (and to those servers) are kept outside any tunnel while the object
// lives, so the request leaves through the physical network whatever the
// routing state. Exactly one of the two signals follows each
// getWireguardKey(). The key is neither stored nor logged here.
class WireGuardKeyRefresherApi : public QObject
{
    Q_OBJECT

public:
    static const QString serverHostname;
    static const QString apiUrl;
    static constexpr long long MAXIMUM_CONFIGURATION_RESPONSE_SIZE = 512000;
    static constexpr int REQUEST_TIMEOUT_MS = 45000;
    static constexpr int MAXIMUM_ATTEMPTS = 6;

    WireGuardKeyRefresherApi(QNetworkAccessManager* manager, OsAbstraction& os, const QString& username,
                             const QString& ip, const QString& token);
    ~WireGuardKeyRefresherApi() override;

    void getWireguardKey();

    // The service's answer for the dedicated IP `ip`: the new key, or the
    // reason it is refused (a JSON object with "ip" equal to `ip` and a
    // non-empty string "wireguard-privatekey" is expected).
    struct Answer
    {
        QString key;
        QString error;
    };
    static Answer readAnswer(const QByteArray& response, const QString& ip);

signals:
    void wireguardKeyReceived(QString wireguardKey);
    void wireguardKeyRefreshFailed();

private slots:
    void parseResponse(const QByteArray& response);
    void onFailure();
    void onUnauthorized();
    void onSslHandShakeFailure();
    void onHostLookedUp();

private:
    void makeRequest();

    int m_attempt = 1;
    QNetworkAccessManager* m_manager;
    OsAbstraction& m_os;
    UnboundDnsLookup m_lookup;
    QString m_username;
    QString m_ip;
    QString m_token;
    QList<QHostAddress> m_addresses;
};
