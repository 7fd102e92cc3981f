/*
 * Posts the stored credentials to the service and spreads the JSON answer over the settings and
 * the logo file. A request runs from getConfiguration() through a ReplyHandler to
 * parseConfigurationResponse(), which takes the answer apart in a fixed order; its logo step
 * starts a second download that ends in saveWhiteLabelLogo(). Both downloads retry at once on
 * failure, each with its own counter, which must be 1 when a new round starts. Callers learn the
 * result by signals.
 */
#include "halvorenapiclient.h"

#include "credentialsstore.h"
#include "dedicatedip.h"
#include "formbody.h"
#include "halvorenapiexception.h"
#include "replyhandler.h"
#include "webclock.h"

#include "buildkeys.h"
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "model/savefilecommit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

const QString HalvorenAPIClient::LOGO_FILENAME = QStringLiteral("WhiteLabelLogo.png");
const QByteArray HalvorenAPIClient::PROGRAM_NAME = QByteArrayLiteral("X-PROGRAM-NAME");
const QByteArray HalvorenAPIClient::PROGRAM_VERSION = QByteArrayLiteral("X-PROGRAM-VERSION");
const QString HalvorenAPIClient::ERROR_KEY = QStringLiteral("error");
const QString HalvorenAPIClient::LOGO_KEY = QStringLiteral("logo");
const QString HalvorenAPIClient::SECURITY_TOKEN_KEY = QStringLiteral("security-token");
const QString HalvorenAPIClient::IPS_KEY = QStringLiteral("ips");
const QString HalvorenAPIClient::NEXT_DUE_DATE_KEY = QStringLiteral("nextduedate");

namespace {

// Gives the digest as 32 lowercase hex digits, the form in which the request carries it and in
// which it is hashed again for the key.
QByteArray md5Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

// The response holds the security token and may hold WireGuard private
// keys: a log names its keys, never its values.
QString keyNames(const QJsonObject& json)
{
    return QStringLiteral("(keys: %1)").arg(json.keys().join(QStringLiteral(", ")));
}

} // namespace

// The network access manager is borrowed: it is not deleted here and must outlive the client.
HalvorenAPIClient::HalvorenAPIClient(const QString& url, QNetworkAccessManager* networkAccessManager,
                                     const QString& programName, const QString& programVersion)
    : m_url(url)
    , m_networkAccessManager(networkAccessManager)
    , m_programName(programName)
    , m_programVersion(programVersion)
{
}

HalvorenAPIClient::~HalvorenAPIClient() = default;

void HalvorenAPIClient::makeRequest()
{
    // A round that gave up leaves the counter above the limit; without this reset the next one
    // would get no retries.
    m_configurationAttempt = 1;
    getConfiguration();
}

void HalvorenAPIClient::makePeriodicRequest()
{
    if (BackendSettings().isCurrentConfigExpired()) {
        m_configurationAttempt = 1;
        getConfiguration();
    } else {
        qDebug() << "User has latest config";
    }
}

QFileInfo HalvorenAPIClient::getWhiteLabelLogoFileInfo()
{
    const QDir dataDir = BackendSettings().qtDataLocation();
    // Without a data directory the logo has no place: never the working
    // directory.
    if (dataDir.isRelative()) {
        // The empty QFileInfo does not exist and has an empty path, so parseJsonForLogo() removes
        // nothing and saveWhiteLabelLogo() writes nothing.
        return QFileInfo();
    }
    return QFileInfo(dataDir.absolutePath() + QLatin1Char('/') + LOGO_FILENAME);
}

QByteArray HalvorenAPIClient::configurationRequestBody(const QString& username, const QString& password)
{
    if (username.isEmpty() || password.isEmpty()) {
        return QByteArray();
    }
    // The hex text, not the 16 raw bytes, goes into both the password field and the key.
    const QByteArray passwordDigest = md5Hex(password.toUtf8());
    // The service computes the key over the name as typed, not as encoded.
    const QByteArray key = md5Hex(username.toUtf8() + QByteArrayLiteral(HALVOREN_ACCOUNT_KEY_TEXT) + passwordDigest);
    // The digests are plain ASCII, so fromLatin1 loses nothing and percent-encoding leaves them as
    // they are. A user name "a&b" is sent as "a%26b" while the key covers "a&b".
    return FormBody()
        .add("username", username)
        .add("password", QString::fromLatin1(passwordDigest))
        .add("key", QString::fromLatin1(key))
        .toByteArray();
}

void HalvorenAPIClient::getConfiguration()
{
    qDebug() << "HalvorenAPIClient/GetConfiguration";
    QNetworkRequest request{QUrl(m_url)};
    request.setRawHeader(PROGRAM_NAME, m_programName.toUtf8());
    request.setRawHeader(PROGRAM_VERSION, m_programVersion.toUtf8());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Qt's default for a form, named so that Qt does not warn of it.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Read anew for each attempt, so a retry sends the credentials held at that moment.
    const QByteArray body
        = configurationRequestBody(CredentialsStore::getUsername(), CredentialsStore::getPassword());

    QNetworkReply* reply = m_networkAccessManager->post(request, body);
    ReplyHandler* handler = WebClock::current().watchReply(reply, QStringLiteral("HalvorenAPIClient/CheckConfiguration"),
                                                           REQUEST_TIMEOUT_MS, MAXIMUM_CONFIGURATION_RESPONSE_SIZE);
    // A failed TLS handshake is retried like any other failure; a 401 ends the round through
    // onUnauthorized().
    connect(handler, &ReplyHandler::failure, this, &HalvorenAPIClient::onConfigurationFailure);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &HalvorenAPIClient::onConfigurationFailure);
    connect(handler, &ReplyHandler::unauthorized, this, &HalvorenAPIClient::onUnauthorized);
    connect(handler, &ReplyHandler::success, this, &HalvorenAPIClient::parseConfigurationResponse);
}

// An "error" key ends the work before anything is stored. A body that is not a JSON object becomes
// an empty object, which passes that check and then fails in the first parse step.
void HalvorenAPIClient::parseConfigurationResponse(const QByteArray& body)
{
    m_configurationAttempt = 1;
    QJsonObject json = QJsonDocument::fromJson(body).object();
    qDebug() << "HalvorenAPIReplyHandler parsing response...";

    if (json.contains(ERROR_KEY)) {
        qDebug().noquote() << QStringLiteral("HalvorenAPIClient error getting the configuration from the server: ")
                                  + json.value(ERROR_KEY).toString();
        emit authFailed(QStringLiteral("Credentials are incorrect!"));
        return;
    }

    // Says only that an answer without "error" came; whether it could be used follows in one of
    // the two signals below.
    emit configurationReceived();
    // Stops at the first step that fails; what the earlier ones stored stays.
    const bool parsed = parseJsonForLogo(json) && parseJsonForSecurityToken(json) && parseJsonForIps(json)
        && parseJsonForNextDueDate(json);
    if (parsed) {
        // Dated only when all four steps passed, so an answer stored in part gets no new download
        // date. The logo may still be on its way here: logoImageRefreshed() reports it later.
        BackendSettings().setConfigDownloadDate(QDateTime::currentDateTime());
        emit newUserConfigurationDownloaded();
    } else {
        emit configurationNotDownloaded(QStringLiteral("Configuration parse failed"));
    }
}

// True means that the answer names a logo, not that one was saved: the download runs on by itself
// and its failure does not touch the result. An empty address also counts as true and leaves the
// stored logo alone.
bool HalvorenAPIClient::parseJsonForLogo(QJsonObject& json)
{
    if (json.contains(LOGO_KEY)) {
        m_logoUrl = json.value(LOGO_KEY).toString();
        m_logoAttempt = 1;
        downloadWhiteLabelLogo();
        return true;
    }
    const QFileInfo logo = getWhiteLabelLogoFileInfo();
    // No logo in the answer means none to show, so the file of an earlier answer goes. A failed
    // removal is only logged.
    if (logo.exists() && !QFile::remove(logo.absoluteFilePath())) {
        qDebug().noquote() << QStringLiteral("Error: old logo in ") + logo.absoluteFilePath()
                                  + QStringLiteral(" could not be removed.");
    }
    return false;
}

// A missing token clears the stored one, so that the token of an earlier answer does not linger.
bool HalvorenAPIClient::parseJsonForSecurityToken(QJsonObject& json)
{
    BackendSettings settings;
    if (json.contains(SECURITY_TOKEN_KEY)) {
        settings.setSecurityToken(json.value(SECURITY_TOKEN_KEY).toString());
        return true;
    }
    settings.setSecurityToken(QString());
    return false;
}

bool HalvorenAPIClient::parseJsonForNextDueDate(QJsonObject& json)
{
    BackendSettings settings;
    if (json.contains(NEXT_DUE_DATE_KEY)) {
        settings.setNextDueDate(
            QDate::fromString(json.value(NEXT_DUE_DATE_KEY).toString(), BackendSettings::NEXT_DUE_DATE_FORMAT));
        return true;
    }
    qWarning().noquote() << QStringLiteral("Next due date could not be parsed ") + keyNames(json);
    settings.clearNextDueDate();
    return false;
}

// Results keep the order in which addresses first appear: entries for A, B and A give two items, A
// merged from the first and third, then B. An "ips" value that is not an array reads as an empty
// list and does not throw.
QList<DedicatedIp> HalvorenAPIClient::parseDedicatedIpsFromJson(QJsonObject& json)
{
    if (!json.contains(IPS_KEY)) {
        qWarning().noquote() << QStringLiteral("Dedicated IPs could not be parsed ") + keyNames(json);
        throw HalvorenApiException(QStringLiteral("No Dedicated IPs section found in Json"));
    }

    QList<DedicatedIp> dedicatedIps;
    const QJsonArray entries = json.value(IPS_KEY).toArray();
    for (const QJsonValue& entry : entries) {
        // Caught per entry, so one unusable entry costs only itself and the rest are still read.
        try {
            const DedicatedIp dedicatedIp = DedicatedIp::getDedicatedIpFromJson(entry.toObject());
            auto held = std::find_if(dedicatedIps.begin(), dedicatedIps.end(), [&](const DedicatedIp& ip) {
                return ip.getDedicated() == dedicatedIp.getDedicated();
            });
            if (held != dedicatedIps.end()) {
                qDebug() << "DedicatedIP already present in the list - merge them";
                *held = DedicatedIp::mergeDedicatedIp(*held, dedicatedIp);
            } else {
                dedicatedIps.append(dedicatedIp);
            }
        } catch (const HalvorenApiException& exception) {
            qDebug().noquote() << QStringLiteral("Warning, dedicated server could not be parsed properly. Error: ")
                                      + exception.getMessage();
        }
    }
    return dedicatedIps;
}

// Overlays the answer on the stored sites: a known address is refreshed, a new one appended, and a
// stored site the answer does not name stays. With an empty "ips" the list is written back as it
// was.
bool HalvorenAPIClient::parseJsonForIps(QJsonObject& json)
{
    QList<DedicatedIp> dedicatedIps;
    try {
        dedicatedIps = parseDedicatedIpsFromJson(json);
    } catch (const HalvorenApiException&) {
        return false;
    }

    BackendSettings settings;
    QList<HalvorenServerSite> sites = settings.serverSitesWithDedicatedIp();
    for (const DedicatedIp& dedicatedIp : std::as_const(dedicatedIps)) {
        auto stored = std::find_if(sites.begin(), sites.end(), [&](const HalvorenServerSite& site) {
            return site.dedicatedIp() == dedicatedIp.getDedicated();
        });
        if (stored != sites.end()) {
            // The user's name for the site stays; the service decides the rest.
            qDebug() << "DedicatedIP already present in the list - port, protocol and dedicatedip will be refreshed";
            *stored = dedicatedIp.getHalvorenServerSite(stored->getCountryCode(), stored->getCityName());
        } else {
            sites.append(dedicatedIp.getHalvorenServerSite());
        }
    }
    settings.setServerSitesWithDedicatedIp(sites);
    return true;
}

void HalvorenAPIClient::onUnauthorized()
{
    qDebug() << "HalvorenAPIClient: unAuthorized";
    emit authFailed(QString());
}

// The counter is the number of the attempt that just failed. Attempts 1 to 5 each start another;
// when the sixth fails, 6 > 5 ends the round with configurationNotDownloaded().
void HalvorenAPIClient::onConfigurationFailure()
{
    qDebug() << "HalvorenAPIClient: configuration download failed";
    if (m_configurationAttempt > MAXIMUM_RETRIES) {
        emit configurationNotDownloaded(QStringLiteral("Configuration download failed"));
        return;
    }
    ++m_configurationAttempt;
    getConfiguration();
}

void HalvorenAPIClient::downloadWhiteLabelLogo()
{
    if (m_logoUrl.isEmpty()) {
        return;
    }
    qDebug() << "HalvorenAPIClient/DownloadWhiteLabelLogo";
    QNetworkRequest request{QUrl(m_logoUrl)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_networkAccessManager->get(request);
    ReplyHandler* handler = WebClock::current().watchReply(
        reply, QStringLiteral("HalvorenAPIClient/DownloadWhiteLabelLogo"), REQUEST_TIMEOUT_MS, MAXIMUM_WHITELOGO_SIZE);
    connect(handler, &ReplyHandler::failure, this, &HalvorenAPIClient::onWhiteLabelLogoFailure);
    // A refused logo is only a failed download and does not become authFailed().
    connect(handler, &ReplyHandler::unauthorized, this, &HalvorenAPIClient::onWhiteLabelLogoFailure);
    connect(handler, &ReplyHandler::sslHandShakeFailure, this, &HalvorenAPIClient::onWhiteLabelLogoFailure);
    connect(handler, &ReplyHandler::success, this, &HalvorenAPIClient::saveWhiteLabelLogo);
}

void HalvorenAPIClient::onWhiteLabelLogoFailure()
{
    // Gives up without a signal after six attempts; a logo stored earlier stays in place.
    if (m_logoAttempt > MAXIMUM_RETRIES) {
        return;
    }
    ++m_logoAttempt;
    downloadWhiteLabelLogo();
}

void HalvorenAPIClient::saveWhiteLabelLogo(const QByteArray& image)
{
    m_logoAttempt = 1;
    const QFileInfo logo = getWhiteLabelLogoFileInfo();
    // Written whole or not at all: the front end may read the file any time.
    bool saved = false;
    if (!logo.filePath().isEmpty()) {
        QSaveFile file(logo.absoluteFilePath());
        // A failed open skips the write, and a QSaveFile that is not committed leaves the old logo
        // untouched.
        saved = file.open(QIODevice::WriteOnly) && commitWhole(file, image);
    }
    if (!saved) {
        qDebug() << "Warning: logo file was not writeable. New logo could not be saved";
        return;
    }
    qDebug().noquote() << QStringLiteral("Logo image saved in ") + logo.absoluteFilePath();
    emit logoImageRefreshed();
}
