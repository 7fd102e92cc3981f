#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QString>

// The answer of a WireGuard setup: what the interface and its one peer are
// configured from, or the error text that says why there is nothing.
class WireGuardSetupResponse
{
public:
    static constexpr int DEFAULT_ENDPOINT_PORT = 9443;

    WireGuardSetupResponse();
    // An error record.
    explicit WireGuardSetupResponse(const QString& error);
    WireGuardSetupResponse(const QByteArray& serverPubKey, const QByteArray& serverPreSharedKey,
                           const QHostAddress& clientIPv4Address, const QHostAddress& clientIPv4Mask,
                           const QHostAddress& serverIPv4Gateway, const QString& serverEndPointAddress,
                           int serverEndPointPort, const QList<QHostAddress>& dns,
                           const QList<QHostAddress>& routeAddress, const QList<int>& routeMask);

    // Reads the setup API's JSON answer; a missing key or a malformed
    // address gives an error record, never an exception.
    static WireGuardSetupResponse parseServerResponse(const QJsonObject& object);

    const QByteArray& getServerPubKey() const { return m_serverPubKey; }
    const QByteArray& getServerPreSharedKey() const { return m_serverPreSharedKey; }
    const QHostAddress& getClientIPv4Address() const { return m_clientIPv4Address; }
    const QHostAddress& getClientIPv4Mask() const { return m_clientIPv4Mask; }
    const QHostAddress& getServerIPv4Gateway() const { return m_serverIPv4Gateway; }
    const QString& getServerEndPointAddress() const { return m_serverEndPointAddress; }
    int getServerEndPointPort() const { return m_serverEndPointPort; }
    const QList<QHostAddress>& getDns() const { return m_dns; }
    const QList<QHostAddress>& getRouteAddress() const { return m_routeAddress; }
    QList<int> getRouteMask() const { return m_routeMask; }
    QString getError() const { return m_error; }

    bool containsErrors() const { return !m_error.isEmpty(); }

private:
    QByteArray m_serverPubKey;
    QByteArray m_serverPreSharedKey;
    QHostAddress m_clientIPv4Address;
    QHostAddress m_clientIPv4Mask;
    QHostAddress m_serverIPv4Gateway;
    QString m_serverEndPointAddress;
    int m_serverEndPointPort = DEFAULT_ENDPOINT_PORT;
    QList<QHostAddress> m_dns;
    QList<QHostAddress> m_routeAddress;
    QList<int> m_routeMask;
    QString m_error;
};
