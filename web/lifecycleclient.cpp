/*
 * Asks the version endpoint for the current release and compares it with the running one by
 * isOlder(). checkVersion() starts a round and doCheckVersion() sends each attempt; a failure
 * leads back to it until the attempts are used up, while a success parses the JSON and emits
 * updateAvailable() only for a newer version. m_replyHandler holds the request under way for
 * abortCheckVersion() and is dropped once its outcome is in. Failures are logged, not signalled.
 */
#include "lifecycleclient.h"

#include "loggedtext.h"
#include "replyhandler.h"
#include "webclock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

const QString LifeCycleClient::PLATFORM = QStringLiteral("MacOSX");
const QString LifeCycleClient::DEFAULT_BUILD_FLAVOR = QStringLiteral("dmg");

namespace {

// A pre-release identifier that reads as a decimal 32-bit number.
bool asNumber(const QString& identifier, int* number)
{
    bool ok = false;
    *number = identifier.toInt(&ok, 10);
    return ok;
}

} // namespace

// loadBuildFlavor() asks for the program's directory, so the QCoreApplication must exist before
// this object does. The network access manager is borrowed and must outlive it.
LifeCycleClient::LifeCycleClient(QNetworkAccessManager* networkAccessManager, const QString& applicationName,
                                 const SemVer& currentVersion, const QString& baseUrl, const QString& checksumSalt,
                                 const QString& authorization, QObject* parent)
    : QObject(parent)
    , m_buildFlavor(loadBuildFlavor())
    , m_networkAccessManager(networkAccessManager)
    , m_applicationName(applicationName)
    , m_currentVersion(currentVersion)
    , m_baseUrl(baseUrl)
    , m_checksumSalt(checksumSalt)
    , m_authorization(authorization)
{
}

QString LifeCycleClient::loadBuildFlavor()
{
    return loadBuildFlavor(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/build.conf"));
}

QString LifeCycleClient::loadBuildFlavor(const QString& buildConfigurationFile)
{
    qDebug().noquote() << QStringLiteral("Loading ") + buildConfigurationFile;
    QSettings buildConfiguration(buildConfigurationFile, QSettings::IniFormat);
    // Reads the key "flavor" in the section [build]. A key that is present but empty gives an
    // empty flavor, not the default, and the version URL then has no query.
    const QString flavor
        = buildConfiguration.value(QStringLiteral("build/flavor"), DEFAULT_BUILD_FLAVOR).toString();
    qDebug().noquote() << QStringLiteral("Build flavor: ") + flavor;
    return flavor;
}

QUrl LifeCycleClient::checkVersionUrl() const
{
    return checkVersionUrl(m_baseUrl, m_buildFlavor);
}

// The base must end with its own slash, as none is added: the flavor "dmg" gives the base followed
// by "versions/current/MacOSX?flavor=dmg".
QUrl LifeCycleClient::checkVersionUrl(const QString& baseUrl, const QString& buildFlavor)
{
    QString url = baseUrl + QStringLiteral("versions/current/") + PLATFORM;
    if (!buildFlavor.isEmpty()) {
        url += QStringLiteral("?flavor=") + buildFlavor;
    }
    return QUrl(url, QUrl::TolerantMode);
}

// Hashes the platform first and the salt after it, into 64 hex digits. The flavor is not part of
// it, so it does not change the checksum.
QByteArray LifeCycleClient::checkVersionUrlChecksum() const
{
    return QCryptographicHash::hash(PLATFORM.toUtf8() + m_checksumSalt.toUtf8(), QCryptographicHash::Sha256)
        .toHex();
}

void LifeCycleClient::checkVersion()
{
    qDebug() << "LifeCycleClient/CheckVersion";
    m_attempt = 1;
    doCheckVersion();
}

// The handler drops its connections to the reply before it aborts, so no outcome reaches this
// object and no retry starts.
void LifeCycleClient::abortCheckVersion()
{
    if (m_replyHandler) {
        m_replyHandler->disconnectSignalsAbortAndDeleteMe();
    }
    m_replyHandler = nullptr;
}

void LifeCycleClient::doCheckVersion()
{
    qDebug() << "LifeCycleClient/doCheckVersion";
    QNetworkRequest request(checkVersionUrl());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("X-CHECKSUM", checkVersionUrlChecksum());
    request.setRawHeader("User-Agent", QStringLiteral("%1/%2 (%3) ")
                                           .arg(m_applicationName, m_currentVersion.toString(), PLATFORM)
                                           .toUtf8());
    // Tests for null, not empty: an empty text that is not null still sends the header.
    if (!m_authorization.isNull()) {
        request.setRawHeader("Authorization", "Basic " + m_authorization.toLocal8Bit().toBase64());
    }

    QNetworkReply* reply = m_networkAccessManager->get(request);
    // The wait grows with the square of the attempt: 5000, 20000, 45000 and 80000 ms for attempts
    // 1 to 4.
    m_replyHandler = WebClock::current().watchReply(reply, QStringLiteral("LifeCycleClient/CheckVersion"),
                                                    5000 * m_attempt * m_attempt, MAXIMUM_RESPONSE_SIZE);
    connect(m_replyHandler, &ReplyHandler::success, this, &LifeCycleClient::onCheckVersionSuccess);
    connect(m_replyHandler, &ReplyHandler::failure, this, &LifeCycleClient::onCheckVersionFailed);
    connect(m_replyHandler, &ReplyHandler::unauthorized, this, &LifeCycleClient::onCheckVersionFailed);
    connect(m_replyHandler, &ReplyHandler::sslHandShakeFailure, this, &LifeCycleClient::onCheckVersionFailed);
    ++m_attempt;
}

void LifeCycleClient::onCheckVersionSuccess(const QByteArray& body)
{
    qDebug() << "LifeCycleClient/OnCheckVersionSuccess";
    forgetHandler();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString text = QStringLiteral("LifeCycleClient/OnCheckVersionSuccess: Can not parse JSON: ")
            + LoggedText::body(body.trimmed());
        qDebug().noquote() << text;
        qDebug().noquote() << text + QStringLiteral(" ") + QString::number(error.error);
        return;
    }
    const QJsonObject json = document.object();
    const QString currentVersionKey = QStringLiteral("current-version");
    const QString downloadUrlKey = QStringLiteral("download-url");
    const QString changelogUrlKey = QStringLiteral("changelog-url");
    // All three keys are needed; without one of them the answer is dropped with no signal and no
    // retry.
    if (!json.contains(currentVersionKey) || !json.contains(downloadUrlKey) || !json.contains(changelogUrlKey)) {
        return;
    }

    const QString remoteVersion = json.value(currentVersionKey).toString();
    if (isOlder(m_currentVersion, SemVer(remoteVersion))) {
        qDebug().noquote() << QStringLiteral("LifeCycleClient/OnCheckVersionSuccess: software update available ")
                                  + remoteVersion;
        emit updateAvailable(remoteVersion, QUrl(json.value(downloadUrlKey).toString()),
                             QUrl(json.value(changelogUrlKey).toString()));
    } else {
        qDebug().noquote() << QStringLiteral("LifeCycleClient/OnCheckVersionSuccess: software is up to date ")
                                  + remoteVersion;
    }
}

void LifeCycleClient::onCheckVersionFailed()
{
    qDebug() << "LifeCycleClient/OnCheckVersionFailed";
    forgetHandler();
    // m_attempt already names the next attempt, so after the fourth failure it is 5 and the round
    // ends.
    if (m_attempt <= MAXIMUM_ATTEMPTS) {
        doCheckVersion();
    }
}

void LifeCycleClient::forgetHandler()
{
    // The reply of an earlier check may end after a newer check started:
    // the newer one's handler stays abortable.
    if (sender() == m_replyHandler) {
        m_replyHandler = nullptr;
    }
}

// Compares major, minor and patch as numbers, the first difference deciding: 1.9.3 is older than
// 1.10.0 because 9 < 10. Equal versions are not older.
bool LifeCycleClient::isOlder(const SemVer& current, const SemVer& remote)
{
    if (current.major() != remote.major()) {
        return current.major() < remote.major();
    }
    if (current.minor() != remote.minor()) {
        return current.minor() < remote.minor();
    }
    if (current.patch() != remote.patch()) {
        return current.patch() < remote.patch();
    }

    const QStringList currentIds = current.preRelease();
    const QStringList remoteIds = remote.preRelease();
    if (currentIds.isEmpty() || remoteIds.isEmpty()) {
        // A pre-release comes before its release.
        return !currentIds.isEmpty() && remoteIds.isEmpty();
    }
    // Only positions that both lists have are compared; beta.2 against beta.11 is settled at the
    // second one, where 2 < 11.
    const qsizetype pairs = std::min(currentIds.size(), remoteIds.size());
    for (qsizetype i = 0; i < pairs; ++i) {
        const QString& a = currentIds.at(i);
        const QString& b = remoteIds.at(i);
        int numberA = 0;
        int numberB = 0;
        // Compared as numbers only when both sides are; "1" against "beta" falls to the text
        // comparison, where the digit comes first.
        if (asNumber(a, &numberA) && asNumber(b, &numberB)) {
            if (numberA != numberB) {
                return numberA < numberB;
            }
        } else if (a != b) {
            // By UTF-16 code units, with case.
            return QString::compare(a, b, Qt::CaseSensitive) < 0;
        }
    }
    // All shared positions were equal, so the shorter list is the older: beta comes before beta.1.
    // Lists of the same length give false.
    return currentIds.size() < remoteIds.size();
}
