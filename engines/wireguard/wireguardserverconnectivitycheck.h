#pragma once

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class IpPoolList;
class QNetworkAccessManager;

// Asks another WireGuard server of the service (never the one in use),
// drawn at random, whether it can be reached: one HTTPS request to its
// what-is-my-ip service. Being refused (401) or a failed TLS handshake
// also shows the server was reached.
class WireGuardServerConnectivityCheck : public QObject
{
    Q_OBJECT

public:
    static const QString WHATISMYIP_API_ENDPOINT;
    static int connectionTimeout() { return 5000; }
    static constexpr int MAXIMUM_DRAWS = 11;
    // The what-is-my-IP answer is one address: a server that keeps sending
    // is cut off rather than read into memory without end.
    static constexpr long long MAXIMUM_RESPONSE_SIZE = 64000;

    WireGuardServerConnectivityCheck(QNetworkAccessManager* manager, QObject* parent = nullptr);

    // The servers of the installed sites without a dedicated IP that offer
    // WireGuard, in a shuffled pool.
    static QSharedPointer<IpPoolList> getServerSitesWithWhatIsMyIpService();
    static QString getWhatIsMyIpUrl(const QString& ip, int port);

    // At most one of the two signals follows, later.
    void checkConnectivity(const QString& currentServerIp, int port);

signals:
    void connectivitySuccess();
    void connectivityFailure();

private slots:
    void onSuccess(const QByteArray& responseBody);
    void onNetworkFailure();
    void onFailure();

private:
    QNetworkAccessManager* m_manager;
    QSharedPointer<IpPoolList> m_pool;
};
