#pragma once

#include "config/halvorenserversite.h"
#include "model/serversiteproperties.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QTimer>

class ByteCount;
class ConnectedState;
class ConnectionParameters;
class QmlGuiStatusModel;

// Computes every text and flag of the status screen: from the connection
// parameters when an attempt starts, from each connection state (state
// word and colour, addresses, TLS or DTLS details, public address,
// connection time) and from each traffic count. Stores the user's pinned
// IP and favourite choices. The model owns it and drives its timer.
class VpnFrontendStatusController
{
public:
    explicit VpnFrontendStatusController(QmlGuiStatusModel* model);
    ~VpnFrontendStatusController();
    VpnFrontendStatusController(const VpnFrontendStatusController&) = delete;
    VpnFrontendStatusController& operator=(const VpnFrontendStatusController&) = delete;

    void setIntervalConnectionRefreshTime(int milliseconds);
    void setSingleShotConnectionRefreshTime(bool singleShot);
    QTimer* getConnectionTimeRefreshTimer() { return &m_connectionTimeRefreshTimer; }
    void setWhatIsMyIpWebUrl(const QString& url);

    // Fills the screen for a new attempt.
    void initialize(QSharedPointer<ConnectionParameters> parameters);
    void onUpdateState(const ConnectedState& state);
    // The cause is not shown.
    void onUpdateState(const QString& state, const QString& cause, const QString& localIp, const QString& remoteIp,
                       const QString& dnsName);
    void updateRemoteIp(const QString& state, const QString& remoteIp);
    void tlsCipherChanged(bool isPfs, const QString& version, const QString& cipherText);
    void dtlsCipherChanged(bool isPfs, const QString& version, const QString& cipherText);
    void onPublicIp(const ConnectedState& state);
    void refreshConnectionTime();
    // Milliseconds, despite the name.
    qint64 getConnectionSeconds();
    void onUpdateByteCount(ByteCount bytes);
    void on_pinServerIP_clicked();
    void setFavorite(bool favorite);

    const HalvorenServerSite& getServerSite() const { return m_serverSite; }

    static const QString CONNECTED;
    static const QString COLOR_CONNECTED;
    static const QString COLOR_NOT_CONNECTED;
    static const QString COLOR_STARTING;
    static const QString NOT_AVAILABLE;

private:
    void cipherChanged(const QString& label, bool isPfs, const QString& version, const QString& cipherText);

    QmlGuiStatusModel* m_model;
    QTimer m_connectionTimeRefreshTimer;
    HalvorenServerSite m_serverSite;
    // Connected before the current connected period.
    qint64 m_connectionTime = 0;
    // Start of the current connected period; invalid while not known.
    QDateTime m_connectedAt;
    QString m_lastState;
    QString m_lastRemoteIp;
    QString m_whatIsMyIpUrl;
    ServerSiteProperties::Protocol m_protocol = ServerSiteProperties::UDP;
};
