#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class DedicatedIp;
class QNetworkAccessManager;

// Fetches the account configuration of the VPN user whose credentials the
// running tunnel uses (CredentialsStore): the dedicated IPs, the security
// token, the subscription's due date and the white-label logo. What arrives
// is stored in the back end's settings and the logo file at once.
class HalvorenAPIClient : public QObject
{
    Q_OBJECT

public:
    static const QString LOGO_FILENAME;
    static const QByteArray PROGRAM_NAME;
    static const QByteArray PROGRAM_VERSION;
    static const QString ERROR_KEY;
    static const QString LOGO_KEY;
    static const QString SECURITY_TOKEN_KEY;
    static const QString IPS_KEY;
    static const QString NEXT_DUE_DATE_KEY;
    static constexpr qint64 MAXIMUM_CONFIGURATION_RESPONSE_SIZE = 1000000;
    static constexpr qint64 MAXIMUM_WHITELOGO_SIZE = 10000000;
    static constexpr int REQUEST_TIMEOUT_MS = 45000;
    // Failed attempts retried at once after the first one.
    static constexpr int MAXIMUM_RETRIES = 5;

    HalvorenAPIClient(const QString& url, QNetworkAccessManager* networkAccessManager, const QString& programName,
                      const QString& programVersion);
    ~HalvorenAPIClient() override;

    void makeRequest();
    // Asks only when the stored account data has expired.
    void makePeriodicRequest();

    // The stored logo, whether it exists or not.
    static QFileInfo getWhiteLabelLogoFileInfo();

    // The entries of "ips", entries of one address merged; throws
    // HalvorenApiException without "ips".
    static QList<DedicatedIp> parseDedicatedIpsFromJson(QJsonObject& json);
    // Merges the entries into the stored dedicated-IP sites; false when
    // "ips" is missing.
    static bool parseJsonForIps(QJsonObject& json);
    static bool parseJsonForSecurityToken(QJsonObject& json);
    static bool parseJsonForNextDueDate(QJsonObject& json);

    // The request body for the credentials; empty unless both are given.
    static QByteArray configurationRequestBody(const QString& username, const QString& password);

signals:
    void logoImageRefreshed();
    void newUserConfigurationDownloaded();
    void configurationReceived();
    void configurationNotDownloaded(const QString& message);
    void authFailed(const QString& message);

private slots:
    void parseConfigurationResponse(const QByteArray& body);
    void onConfigurationFailure();
    void onUnauthorized();
    void saveWhiteLabelLogo(const QByteArray& image);
    void onWhiteLabelLogoFailure();

private:
    void getConfiguration();
    bool parseJsonForLogo(QJsonObject& json);
    void downloadWhiteLabelLogo();

    QString m_url;
    QNetworkAccessManager* m_networkAccessManager;
    QString m_programName;
    QString m_programVersion;
    QString m_logoUrl;
    int m_configurationAttempt = 1;
    int m_logoAttempt = 1;
};
