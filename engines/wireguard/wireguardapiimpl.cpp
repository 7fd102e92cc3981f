/*
 * Sends setup, teardown and re-authentication requests to a WireGuard server over HTTPS and turns
 * their outcomes into calls on the callbacks. A public method first checks host and port, then
 * request() builds the URL, sends it and connects the reply's handler to the slots for that
 * request type. The slots that get a body read it as JSON and sort out server errors. Host and
 * port have to be set before a request; otherwise it fails at once, within the call.
 */
#include "wireguardapiimpl.h"

#include "engines/wireguard/wireguardapicallbacks.h"
#include "web/replyhandler.h"
#include "web/webclock.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

const QString WireGuardApiImpl::SETUP_PATH = QStringLiteral("/api/v1/setup");
const QString WireGuardApiImpl::SETUP_DYNAMIC_PATH = QStringLiteral("/api/v1/setup-dynamic");
const QString WireGuardApiImpl::REAUTH_PATH = QStringLiteral("/api/v1/reauth");
const QString WireGuardApiImpl::TEARDOWN_PATH = QStringLiteral("/api/v1/teardown");

namespace {

const QString ERROR_KEY = QStringLiteral("Error");
const QString REQUEST_NAME = QStringLiteral("WireGuardRequest");

// The body as a JSON object, with the answer logged; a body that is no
// JSON object reads as an empty one.
QJsonObject readAnswer(const QByteArray& response)
{
    const QJsonDocument document = QJsonDocument::fromJson(response);
    qDebug().noquote() << "Response " + QString::fromUtf8(document.toJson(QJsonDocument::Indented));
    return document.object();
}

// True (logged) when the server answered with an error object; its text is
// only logged.
bool isServerError(const QJsonObject& object)
{
    // The key's presence alone decides, whatever its value, so {"Error": false} is an error as
    // well. An empty object has no such key and counts as no error.
    if (!object.contains(ERROR_KEY)) {
        return false;
    }
    qDebug().noquote() << "WireGuardApi error from the server: " + object.value(QStringLiteral("message")).toString();
    return true;
}

} // namespace

// dynamic_cast finds out whether the callbacks are also a QObject, which lets QPointer notice
// their deletion. The flag keeps that answer, because a null QPointer alone could mean either a
// deleted receiver or one that never was a QObject.
WireGuardApiImpl::WireGuardApiImpl(QNetworkAccessManager* manager, WireGuardApiCallbacks* callbacks)
    : m_manager(manager)
    , m_callbacks(callbacks)
    , m_receiverObject(dynamic_cast<QObject*>(callbacks))
    , m_receiverIsObject(m_receiverObject != nullptr)
{
}

// Asked right before a callback, since the receiver may go while a request is under way. One that
// is no QObject cannot be watched: it is returned unchecked and has to outlive the last answer.
WireGuardApiCallbacks* WireGuardApiImpl::receiver() const
{
    if (m_receiverIsObject && m_receiverObject.isNull()) {
        qDebug() << "WireGuardApi: the answer came after its receiver was gone, dropped";
        return nullptr;
    }
    return m_callbacks;
}

QByteArray WireGuardApiImpl::encodePublicKey(const QString& publicKey)
{
    // Base64 keys may hold "+", "/" and "=". The slash and the equals sign stay as they are, while
    // the plus sign is encoded, because many servers read a bare "+" in a query as a space:
    // "ab+/c=" becomes "ab%2B/c=". Trimming drops a line end that came with the key.
    return QUrl::toPercentEncoding(publicKey.trimmed(), QByteArrayLiteral("-/="), QByteArrayLiteral("+"));
}

void WireGuardApiImpl::setupConnection(const QString& publicKey, const QString& username, const QString& password)
{
    if (checkHostAndPort(SETUP)) {
        request(SETUP, SETUP_PATH, publicKey, username, password);
    }
}

void WireGuardApiImpl::setupConnectionForceDynamicIp(const QString& publicKey, const QString& username,
                                                     const QString& password)
{
    // Shares the SETUP type, so its outcomes arrive through the same slots as a plain setup; only
    // the path differs.
    if (checkHostAndPort(SETUP)) {
        request(SETUP, SETUP_DYNAMIC_PATH, publicKey, username, password);
    }
}

void WireGuardApiImpl::tearDownConnection(const QString& publicKey)
{
    if (checkHostAndPort(TEARDOWN)) {
        request(TEARDOWN, TEARDOWN_PATH, publicKey, QString(), QString());
    }
}

void WireGuardApiImpl::reAuthConnect(const QString& publicKey, const QString& username, const QString& password)
{
    if (checkHostAndPort(REAUTH)) {
        request(REAUTH, REAUTH_PATH, publicKey, username, password);
    }
}

bool WireGuardApiImpl::checkHostAndPort(RequestType type)
{
    if (!m_host.isEmpty() && m_port != 0) {
        return true;
    }
    qWarning().noquote() << "WireGuardApi Error: host or port not correctly set - host: " + m_host
                                + " - port: " + QString::number(m_port);
    // Reported through the same slot as a failed reply, so a caller has one kind of failure to
    // handle; here it comes before the request method returns.
    switch (type) {
    case SETUP:
        onSetupFailure();
        break;
    case REAUTH:
        onReAuthFailure();
        break;
    case TEARDOWN:
        onTeardownFailure();
        break;
    }
    return false;
}

void WireGuardApiImpl::request(RequestType type, const QString& path, const QString& publicKey,
                               const QString& username, const QString& password)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host);
    url.setPort(m_port);
    url.setPath(path);
    qDebug().noquote() << "serverUrl: " + url.toString();

    QNetworkRequest request;
    QSslConfiguration tls = request.sslConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    request.setSslConfiguration(tls);
    // The requests are GETs, which could otherwise be answered from a cache without reaching the
    // server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The connection and its TLS context end with the request. Kept, the
    // context would take in a session from every handshake to this server
    // (the server closes each connection, and a setup and a teardown come
    // with every connect) and hold them all as long as connects keep it in
    // use; the next request comes at the next connect or re-authentication
    // anyway. A request may also be handed a connection that another
    // request to the same server opened, kept as long as that one asked: so
    // the other requests to WireGuard servers (the public-address look-up,
    // the connectivity check) end their connections too.
    request.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, 0);
    const QByteArray encodedKey = encodePublicKey(publicKey);

    QByteArray query = "public-key=" + encodedKey;
    if (type != TEARDOWN) {
        // Either one missing is enough. The callback then runs before this method returns, and no
        // request is sent.
        if (username.isEmpty() || password.isEmpty()) {
            // Nothing to send: the user is asked for credentials instead,
            // also at a re-authentication.
            onUnauthorized();
            return;
        }
        // With port 8443 and the key "ab+/c=", the query is
        // "public-key=ab%2B/c=&preferred-port=8443"; a teardown's query ends after the key.
        query += "&preferred-port=" + QByteArray::number(m_port);
    }
    qDebug().noquote() << "query: is" << QString::fromLatin1(query);
    // The key is encoded already; the query goes in as it stands.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    request.setUrl(url);
    if (type != TEARDOWN) {
        request.setRawHeader("Authorization",
                             "Basic " + (username + QLatin1Char(':') + password).toLocal8Bit().toBase64());
    }

    QNetworkReply* reply = m_manager->get(request);
    // The slots are connected right after the handler is made; a signal sent before that would be
    // lost. With this object as the receiver, Qt drops the connections when it is destroyed, so a
    // late reply cannot reach it.
    ReplyHandler* handler = WebClock::current().watchReply(reply, REQUEST_NAME, REQUEST_TIMEOUT_MS,
                                                           MAXIMUM_RESPONSE_SIZE);
    switch (type) {
    case SETUP:
        connect(handler, &ReplyHandler::success, this, &WireGuardApiImpl::onSetupResponse);
        connect(handler, &ReplyHandler::failure, this, &WireGuardApiImpl::onSetupFailure);
        connect(handler, &ReplyHandler::unauthorized, this, &WireGuardApiImpl::onUnauthorized);
        connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WireGuardApiImpl::onSslHandShakeFailed);
        break;
    case REAUTH:
        connect(handler, &ReplyHandler::success, this, &WireGuardApiImpl::onReAuthResponse);
        connect(handler, &ReplyHandler::failure, this, &WireGuardApiImpl::onReAuthFailure);
        connect(handler, &ReplyHandler::unauthorized, this, &WireGuardApiImpl::onReAuthUnauthorized);
        // A failed handshake counts as a plain failure here, whereas a setup reports it through a
        // callback of its own.
        connect(handler, &ReplyHandler::sslHandShakeFailure, this, &WireGuardApiImpl::onReAuthFailure);
        break;
    case TEARDOWN:
        // Nobody waits for the teardown: a refusal or a failed handshake is
        // not reported.
        connect(handler, &ReplyHandler::success, this, &WireGuardApiImpl::onTeardownResponse);
        connect(handler, &ReplyHandler::failure, this, &WireGuardApiImpl::onTeardownFailure);
        break;
    }
}

void WireGuardApiImpl::onSetupResponse(const QByteArray& response)
{
    const QJsonObject object = readAnswer(response);
    // Logging only, and done before the error check, so error answers show up as well.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        QString text;
        if (value.isString()) {
            text = value.toString();
        } else if (value.isDouble()) {
            // toInteger gives 0 for a number with a fraction, so 1.5 is logged as 0; the parsed
            // object is not touched.
            text = QString::number(value.toInteger());
        } else {
            text = QStringLiteral("Not a string nor a number");
        }
        qDebug().noquote() << it.key() << text;
    }
    if (isServerError(object)) {
        if (WireGuardApiCallbacks* callbacks = receiver()) {
            callbacks->onSetUpFailed();
        }
        return;
    }
    // A body that was no JSON object arrives here as an empty object and is parsed like other
    // answers, so it ends in onSetUpFinished, not in onSetUpFailed.
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onSetUpFinished(WireGuardSetupResponse::parseServerResponse(object));
    }
}

void WireGuardApiImpl::onSetupFailure()
{
    qDebug() << "WireGuardApi: Connection Failed";
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onSetUpFailed();
    }
}

// Serves a refused setup and, through request(), missing credentials at a setup or a
// re-authentication; a re-authentication the server refuses goes to onReAuthUnauthorized.
void WireGuardApiImpl::onUnauthorized()
{
    qDebug() << "WireGuardApi: Connection Failed - Unauthorized";
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onPasswordFailed();
    }
}

void WireGuardApiImpl::onTeardownResponse(const QByteArray& response)
{
    const QJsonObject object = readAnswer(response);
    if (isServerError(object)) {
        if (WireGuardApiCallbacks* callbacks = receiver()) {
            callbacks->onTeardownFailed();
        }
        return;
    }
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onTeardownFinished(object);
    }
}

void WireGuardApiImpl::onTeardownFailure()
{
    qDebug() << "WireGuardApi: Connection Failed";
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onTeardownFailed();
    }
}

void WireGuardApiImpl::onSslHandShakeFailed()
{
    qDebug() << "WireGuardApi: Connection Failed - SSL HandShake Failure";
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->onSslHandShakeFailed();
    }
}

void WireGuardApiImpl::onReAuthFailure()
{
    qDebug() << "WireGuardApi ReAuth: Connection Failed";
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->reAuthFailed();
    }
}

void WireGuardApiImpl::onReAuthUnauthorized()
{
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->reAuthUnauthorized();
    }
}

void WireGuardApiImpl::onReAuthResponse(const QByteArray& response)
{
    const QJsonObject object = readAnswer(response);
    if (isServerError(object)) {
        if (WireGuardApiCallbacks* callbacks = receiver()) {
            callbacks->reAuthFailed();
        }
        return;
    }
    // As with a teardown, a body that was no JSON object reaches the receiver as an empty object,
    // so it must not count on a key being there.
    if (WireGuardApiCallbacks* callbacks = receiver()) {
        callbacks->reAuthResponse(object);
    }
}
