#pragma once

#include "model/semver.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class ReplyHandler;

// Asks the service's version endpoint for the current program version and
// announces a newer one. It downloads and installs nothing.
class LifeCycleClient : public QObject
{
    Q_OBJECT

public:
    static const QString PLATFORM;
    static const QString DEFAULT_BUILD_FLAVOR;
    static constexpr int MAXIMUM_ATTEMPTS = 4;
    // A small JSON object; anything longer is refused before it fills memory.
    static constexpr long long MAXIMUM_RESPONSE_SIZE = 1000000;

    // A null authorization text sends no "Authorization" header.
    LifeCycleClient(QNetworkAccessManager* networkAccessManager, const QString& applicationName,
                    const SemVer& currentVersion, const QString& baseUrl, const QString& checksumSalt,
                    const QString& authorization, QObject* parent = nullptr);

    // The flavor of "/../Resources/build.conf" after the program's
    // directory ("build/flavor"), "dmg" when the file or key is missing.
    static QString loadBuildFlavor();
    static QString loadBuildFlavor(const QString& buildConfigurationFile);

    // Ends the request under way without reporting anything.
    void abortCheckVersion();

    QUrl checkVersionUrl() const;
    // The query is left out for an empty flavor.
    static QUrl checkVersionUrl(const QString& baseUrl, const QString& buildFlavor);
    QByteArray checkVersionUrlChecksum() const;

    // Whether `current` is older than `remote` (build identifiers ignored).
    static bool isOlder(const SemVer& current, const SemVer& remote);

signals:
    void updateAvailable(const QString& version, const QUrl& downloadUrl, const QUrl& changelogUrl);

public slots:
    void checkVersion();

private slots:
    void onCheckVersionSuccess(const QByteArray& body);
    void onCheckVersionFailed();

private:
    void doCheckVersion();
    void forgetHandler();

    QString m_buildFlavor;
    QNetworkAccessManager* m_networkAccessManager;
    QString m_applicationName;
    SemVer m_currentVersion;
    QString m_baseUrl;
    QString m_checksumSalt;
    QString m_authorization;
    QPointer<ReplyHandler> m_replyHandler;
    int m_attempt = 0;
};
