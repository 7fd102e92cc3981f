#pragma once

#include "engines/wireguard/wireguardapi.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class WireGuardApiCallbacks;

// The HTTPS client of a VPN server's WireGuard setup API: setup (fixed or
// dynamic client address), re-authentication and teardown. Every request
// has its own reply watcher and reports through the callbacks; several may
// be in flight at once.
class WireGuardApiImpl : public QObject, public WireGuardApi
{
    Q_OBJECT

public:
    enum RequestType { SETUP, REAUTH, TEARDOWN };

    static constexpr int REQUEST_TIMEOUT_MS = 45000;
    static constexpr long long MAXIMUM_RESPONSE_SIZE = 1000000;
    static const QString SETUP_PATH;
    static const QString SETUP_DYNAMIC_PATH;
    static const QString REAUTH_PATH;
    static const QString TEARDOWN_PATH;

    // Neither is owned; the manager must be the secure one, whose replies
    // alone pass the watcher's check. Answers can come after the receiver
    // is gone (a teardown's, after the controller went): a receiver that is
    // a QObject is watched, and what comes after it is dropped.
    WireGuardApiImpl(QNetworkAccessManager* manager, WireGuardApiCallbacks* callbacks);

    static int getWireGuardDefaultPort() { return 1443; }

    void setupConnection(const QString& publicKey, const QString& username, const QString& password) override;
    void setupConnectionForceDynamicIp(const QString& publicKey, const QString& username,
                                       const QString& password) override;
    void tearDownConnection(const QString& publicKey) override;
    void reAuthConnect(const QString& publicKey, const QString& username, const QString& password) override;
    void setHost(const QString& host) override { m_host = host; }
    void setPort(int port) override { m_port = port; }

    // The public key as it goes into the query: trimmed, "+" as %2B, "-",
    // "/" and "=" as they are, everything else but the unreserved
    // characters percent-encoded.
    static QByteArray encodePublicKey(const QString& publicKey);

private slots:
    void onSetupResponse(const QByteArray& response);
    void onSetupFailure();
    void onUnauthorized();
    void onTeardownResponse(const QByteArray& response);
    void onTeardownFailure();
    void onSslHandShakeFailed();
    void onReAuthFailure();
    void onReAuthUnauthorized();
    void onReAuthResponse(const QByteArray& response);

private:
    // False (with the failure reported) when host or port are not set.
    bool checkHostAndPort(RequestType type);
    void request(RequestType type, const QString& path, const QString& publicKey, const QString& username,
                 const QString& password);

    // The callbacks, or null (logged) once the watched receiver is gone.
    WireGuardApiCallbacks* receiver() const;

    QNetworkAccessManager* m_manager;
    WireGuardApiCallbacks* m_callbacks;
    QPointer<QObject> m_receiverObject;
    bool m_receiverIsObject;
    QString m_host;
    int m_port = 0;
};
