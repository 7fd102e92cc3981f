/*
 * Turns one network reply into at most one outcome signal, then deletes itself and the reply. Data
 * is gathered in m_responseBody as it arrives, under a size limit and a timer that progress
 * reports restart. The end, the time-out and an oversized body all lead to finishWith(), which
 * sets m_done, emits and cleans up; the slots return at once when m_done is set. An owner cancels
 * without a signal through disconnectSignalsAbortAndDeleteMe().
 */
#include "replyhandler.h"

#include "securenetworkaccessmanager.h"

#include <QDebug>
#include <QNetworkReply>

namespace {

// An error body is the server's text of any length: the log gets its start.
constexpr qsizetype LOGGED_BODY_LIMIT = 1024;

// Cuts by bytes: a body of 1500 bytes gives its first 1024 and "... (1500 bytes in all)". A
// character split by the cut shows as a replacement character.
QString loggedBody(const QByteArray& body)
{
    if (body.size() <= LOGGED_BODY_LIMIT) {
        return QString::fromUtf8(body);
    }
    return QString::fromUtf8(body.left(LOGGED_BODY_LIMIT))
        + QStringLiteral("... (%1 bytes in all)").arg(body.size());
}

} // namespace

ReplyHandler::ReplyHandler(QNetworkReply* reply, const QString& requestName, int timeoutMs,
                           long long maximumResponseSize)
    : m_requestName(requestName)
    , m_timeoutMs(timeoutMs)
    , m_reply(reply)
    , m_maximumResponseSize(maximumResponseSize)
{
    if (m_reply) {
        connect(m_reply, &QNetworkReply::downloadProgress, this, &ReplyHandler::onDownloadProgress);
        connect(m_reply, &QNetworkReply::uploadProgress, this, &ReplyHandler::onUploadProgress);
        connect(m_reply, &QNetworkReply::finished, this, &ReplyHandler::onRequestFinished);
        connect(m_reply, &QNetworkReply::readyRead, this, &ReplyHandler::onReadyRead);
    }
    connect(&m_timer, &QTimer::timeout, this, &ReplyHandler::onRequestTimeout);
    m_timer.setSingleShot(true);
    m_timer.start(m_timeoutMs);

    // A reply that is already over sends no finished() any more, and a
    // missing one none at all: settle both from the event loop rather than
    // after a whole time-out.
    if (!m_reply || m_reply->isFinished()) {
        // Queued, so the creator can connect to the outcome signals before one is sent.
        QMetaObject::invokeMethod(this, &ReplyHandler::onRequestFinished, Qt::QueuedConnection);
    }
}

ReplyHandler::~ReplyHandler()
{
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    log(QStringLiteral("ReplyHandler destroyed"));
}

void ReplyHandler::log(const QString& text) const
{
    qDebug().noquote().nospace() << m_requestName << ": " << text;
}

void ReplyHandler::disconnectSignalsAbortAndDeleteMe()
{
    // Also stops the queued onRequestFinished() of the constructor, which disconnect() does not
    // take back.
    m_done = true;
    disconnect(&m_timer, &QTimer::timeout, this, &ReplyHandler::onRequestTimeout);
    m_timer.stop();
    if (m_reply) {
        // Disconnected before abort(), which emits finished() itself.
        disconnect(m_reply, &QNetworkReply::downloadProgress, this, &ReplyHandler::onDownloadProgress);
        disconnect(m_reply, &QNetworkReply::uploadProgress, this, &ReplyHandler::onUploadProgress);
        disconnect(m_reply, &QNetworkReply::finished, this, &ReplyHandler::onRequestFinished);
        disconnect(m_reply, &QNetworkReply::readyRead, this, &ReplyHandler::onReadyRead);
        log(QStringLiteral("HTTP request aborted"));
        m_reply->abort();
    }
    deleteLater();
}

// Directly connected receivers run inside the emit, before the reply is aborted, and may start a
// new request there. They must not delete the handler, as this method goes on using it.
void ReplyHandler::finishWith(Outcome outcome)
{
    // Settled before the signal goes out: a receiver that runs the event
    // loop inside its slot must not see a second outcome.
    m_done = true;
    m_timer.stop();
    switch (outcome) {
    case Outcome::Unauthorized:
        emit unauthorized();
        break;
    case Outcome::Failure:
        emit failure();
        break;
    case Outcome::SslHandShakeFailure:
        emit sslHandShakeFailure();
        break;
    case Outcome::Success:
        emit success(m_responseBody);
        break;
    }
    disconnectSignalsAbortAndDeleteMe();
}

void ReplyHandler::onRequestTimeout()
{
    if (m_done) {
        return;
    }
    log(QStringLiteral("HTTP request is taking too long. Force abort and send failure signal."));
    finishWith(Outcome::Failure);
}

void ReplyHandler::onDownloadProgress(qint64, qint64)
{
    if (m_done) {
        return;
    }
    log(QStringLiteral("HTTP download progress"));
    // The time-out measures silence, not the whole transfer: with 45000 ms, a download that
    // reports every 30 seconds goes on past the first 45.
    m_timer.start(m_timeoutMs);
}

void ReplyHandler::onUploadProgress(qint64, qint64)
{
    if (m_done) {
        return;
    }
    log(QStringLiteral("HTTP upload progress"));
    m_timer.start(m_timeoutMs);
}

// Returns false when the body outgrew the limit; the outcome has then been sent and the caller
// must stop.
bool ReplyHandler::readAvailable()
{
    // An aborted reply is closed and has nothing more to give.
    while (m_reply && m_reply->isReadable()) {
        const QByteArray chunk = m_reply->read(m_readChunkSize);
        if (chunk.isEmpty()) {
            break;
        }
        m_responseBody.append(chunk);
        // A limit of 0 or less means none; a body of exactly the limit passes. Checked after each
        // chunk, so at most one chunk too much is held.
        if (m_maximumResponseSize > 0 && m_responseBody.size() > m_maximumResponseSize) {
            log(QStringLiteral("Error: response size bigger than expected - aborting"));
            finishWith(Outcome::Failure);
            return false;
        }
    }
    return true;
}

void ReplyHandler::onReadyRead()
{
    if (m_done) {
        return;
    }
    readAvailable();
}

void ReplyHandler::onRequestFinished()
{
    if (m_done) {
        return;
    }
    m_timer.stop();
    if (!m_reply) {
        log(QStringLiteral("HTTP request failed: httpReply object is gone"));
        finishWith(Outcome::Failure);
        return;
    }
    // Takes in what is left before judging the reply: the log and the signature check need the
    // rest of the body.
    if (!readAvailable()) {
        return;
    }

    if (m_reply->error() != QNetworkReply::NoError) {
        // Without an HTTP answer, as after a failed handshake, the attribute is missing and this
        // is 0.
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        log(QStringLiteral("HTTP request failed error: %1 - HTTP error code: %2")
                .arg(m_reply->errorString())
                .arg(status));
        log(QStringLiteral("HTTP request failed body: ") + loggedBody(m_responseBody));
        if (status == HTTP_UNAUTHORIZED) {
            finishWith(Outcome::Unauthorized);
        } else if (m_reply->error() == QNetworkReply::SslHandshakeFailedError) {
            finishWith(Outcome::SslHandShakeFailure);
        } else {
            finishWith(Outcome::Failure);
        }
        return;
    }

    log(QStringLiteral("HTTP request was successful"));
    // The check covers the whole body, so it waits for the end; a body that fails it is not handed
    // on.
    if (SecureNetworkAccessManager::verifyContentSignatureHeader(*m_reply, m_responseBody)) {
        finishWith(Outcome::Success);
    } else {
        qWarning() << "The response body could not be authenticated. Aborting connection!";
        finishWith(Outcome::Failure);
    }
}
