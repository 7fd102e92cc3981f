#pragma once

#include "model/semver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Keeps the installed configuration current: fetches the version line and,
// when it names a newer version, the archive, and installs it. Both bodies
// must carry a valid content signature.
class WebConfigSource : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 CONFIG_TXT_READ_LIMIT = 1000;
    static constexpr qint64 CONFIG_ZIP_READ_LIMIT = 5000000;

    WebConfigSource(QNetworkAccessManager* manager, const QString& appName, const SemVer& appVersion,
                    const QString& configTxtUrl, QObject* parent = nullptr);

    bool isBusy() const { return m_reply != nullptr; }

signals:
    // A new archive was downloaded, authenticated and installed.
    void newConfigWasDownloaded();
    void errorMessage(QString message, QString info);

public slots:
    void checkForUpdate();
    void handleConfigTxtReply();
    void handleConfigZipReply();

private slots:
    void onDownloadProgress(qint64 received, qint64 total);

private:
    QNetworkReply* get(const QUrl& url, const QByteArray& userAgent, qint64 readLimit);
    void releaseReply();
    // The body of the finished reply when it can be used: downloaded whole,
    // not empty, below the limit and signed; otherwise nothing, with the
    // reason logged under the handler's name. The reply is released either
    // way, so a later check can start.
    std::optional<QByteArray> takeBody(const QByteArray& handler, const QByteArray& file, qint64 readLimit);
    void parseConfigTxt(const QByteArray& text);
    void downloadConfigZip(const QUrl& url);
    void handleZipFile(const QByteArray& archive);

    QNetworkAccessManager* m_manager;
    QString m_appName;
    SemVer m_appVersion;
    QString m_configTxtUrl;
    QNetworkReply* m_reply = nullptr;
    qint64 m_readLimit = 0;
    bool m_oversized = false;
    QString m_expectedMd5;
    int m_offeredVersion = 0;
};
