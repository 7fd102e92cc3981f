#pragma once

#include "model/semver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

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
