/*
 * Fetches a short version text and, when it offers something newer or no valid configuration is
 * installed, the archive it points to, which is then installed. Control runs through the finished
 * signals: checkForUpdate() starts the first download, its handler parses the text and starts the
 * second, and that one's handler installs. m_reply holds the single download in progress and
 * blocks another until it is released. The MD5 and version from the text wait in members until the
 * archive arrives.
 */
#include "webconfigsource.h"

#include "configtxt.h"
#include "configzip.h"
#include "halvorenconfig.h"
#include "web/securenetworkaccessmanager.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

WebConfigSource::WebConfigSource(QNetworkAccessManager* manager, const QString& appName, const SemVer& appVersion,
                                 const QString& configTxtUrl, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_appName(appName)
    , m_appVersion(appVersion)
    , m_configTxtUrl(configTxtUrl)
{
}

QNetworkReply* WebConfigSource::get(const QUrl& url, const QByteArray& userAgent, qint64 readLimit)
{
    QNetworkRequest request(url);
    // The configuration is fetched from hosts the pinned certificates need
    // not cover; its bodies must therefore carry a valid signature.
    SecureNetworkAccessManager::disableTrustedServerCertificateCheck(request);
    // Bypasses the cache, so that a check sees what the server holds now and not an earlier
    // answer.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("User-Agent", userAgent);
    m_readLimit = readLimit;
    // Reset for each request; a flag left over from an earlier download would make takeBody()
    // refuse this one.
    m_oversized = false;
    QNetworkReply* reply = m_manager->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &WebConfigSource::onDownloadProgress);
    return reply;
}

// A body that can only be refused is not buffered to its end.
void WebConfigSource::onDownloadProgress(qint64 received, qint64 /*total*/)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && reply == m_reply && !m_oversized && received >= m_readLimit) {
        // Set before abort(), because abort() makes the reply emit finished, and takeBody() must
        // already find the flag to log the size as the reason.
        m_oversized = true;
        reply->abort();
    }
}

void WebConfigSource::releaseReply()
{
    if (m_reply) {
        // Disconnected first, so no late signal of this reply reaches the object. The deletion is
        // deferred because this runs inside a handler of the reply's own finished signal. Clearing
        // the pointer is what lets the next download start.
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void WebConfigSource::checkForUpdate()
{
    qDebug() << "WebConfigSource/CheckForUpdate";
    if (m_reply) {
        qDebug() << "WebConfigSource/CheckForUpdate: A download is already in progress, aborting!";
        return;
    }
    // Cleared only after the check above, since a running archive download still needs both
    // values. From here on, a failed check leaves none from an earlier one.
    m_offeredVersion = 0;
    m_expectedMd5.clear();

    const QByteArray userAgent
        = QStringLiteral("%1/%2 (%3)").arg(m_appName, m_appVersion.toString(), QStringLiteral("MacOSX")).toUtf8();
    // The limit passed is one below the read limit, in step with takeBody(): a download is aborted
    // at 999 bytes, and a body of 999 is refused there too, so 998 bytes is the most that is
    // accepted.
    m_reply = get(QUrl(m_configTxtUrl, QUrl::TolerantMode), userAgent, CONFIG_TXT_READ_LIMIT - 1);
    connect(m_reply, &QNetworkReply::finished, this, &WebConfigSource::handleConfigTxtReply);
}

void WebConfigSource::handleConfigTxtReply()
{
    qDebug() << "WebConfigSource/HandleConfigTxtReply";
    if (const std::optional<QByteArray> body
        = takeBody("WebConfigSource/HandleConfigTxtReply", "config.txt", CONFIG_TXT_READ_LIMIT)) {
        // Trimmed only now, because the signature was checked over the body exactly as received.
        parseConfigTxt(body->trimmed());
    }
}

std::optional<QByteArray> WebConfigSource::takeBody(const QByteArray& handler, const QByteArray& file,
                                                    qint64 readLimit)
{
    QNetworkReply* reply = m_reply;
    // The handlers are public slots and can be called with no download in progress.
    if (!reply) {
        return std::nullopt;
    }
    std::optional<QByteArray> accepted;
    // Tested before the error, since an aborted reply also reports one and would hide the real
    // reason.
    if (m_oversized) {
        qDebug() << (handler + ": Content is larger than expected").constData();
    } else if (reply->error() != QNetworkReply::NoError) {
        qDebug() << (handler + ": Can not download " + file + ": ").constData() << reply->errorString();
    } else {
        // At most the limit is read; a body that reaches one byte below it
        // counts as larger than expected.
        const QByteArray body = reply->read(readLimit);
        if (body.isEmpty()) {
            qDebug() << (handler + ": Content is empty").constData();
        } else if (body.size() >= readLimit - 1) {
            qDebug() << (handler + ": Content is larger than expected").constData();
        } else if (!SecureNetworkAccessManager::verifyContentSignatureHeader(*reply, body)) {
            qWarning() << (handler + ": Can not process " + file + ": Response body not authenticated!").constData();
        } else {
            accepted = body;
        }
    }
    // Must come before the caller goes on: parseConfigTxt() may start the archive download, which
    // is refused while m_reply is set. The accepted body is a copy of its own and outlives the
    // reply.
    releaseReply();
    return accepted;
}

void WebConfigSource::parseConfigTxt(const QByteArray& text)
{
    ConfigTxt configTxt(text);
    try {
        configTxt.execute();
    } catch (const CanNotParseConfigTxtException&) {
        qDebug() << "WebConfigSource/HandleConfigTxtReply: CanNotParseConfigTxtException";
        // Leaves before the time is stored, so config/last-check changes only when the text could
        // be parsed.
        return;
    }
    m_expectedMd5 = configTxt.getMd5sum();
    m_offeredVersion = configTxt.getVersion();

    // Without a valid installed configuration the archive is fetched even if its version is not
    // new.
    if (!HalvorenConfig::hasValidConfig() || configTxt.isNewVersion()) {
        downloadConfigZip(configTxt.getUrlOfConfigZip());
    }

    QSettings settings;
    // The archive download has at most been started here, so the time records the check and not an
    // installation.
    settings.setValue(QStringLiteral("config/last-check"),
                      QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    settings.sync();
}

void WebConfigSource::downloadConfigZip(const QUrl& url)
{
    qDebug() << "WebConfigSource/DownloadToMemory";
    if (m_reply) {
        qDebug() << "WebConfigSource/DownloadToMemory: A download is already in progress, aborting!";
        return;
    }
    m_reply = get(url, m_appName.toUtf8(), CONFIG_ZIP_READ_LIMIT - 1);
    connect(m_reply, &QNetworkReply::finished, this, &WebConfigSource::handleConfigZipReply);
}

void WebConfigSource::handleConfigZipReply()
{
    qDebug() << "WebConfigSource/HandleConfigZipReply";
    if (const std::optional<QByteArray> body
        = takeBody("WebConfigSource/HandleConfigZipReply", "config.zip", CONFIG_ZIP_READ_LIMIT)) {
        handleZipFile(*body);
    }
}

void WebConfigSource::handleZipFile(const QByteArray& archive)
{
    try {
        // An archive whose MD5 differs from the line installs nothing and
        // is no news.
        if (ConfigZip(archive, m_expectedMd5, m_offeredVersion).execute()) {
            emit newConfigWasDownloaded();
        }
    } catch (const ConfigZipWriteException& e) {
        emit errorMessage(QStringLiteral("Error handling the config zip file"), e.toString());
    }
}
