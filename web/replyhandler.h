#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Watches one reply and turns it into exactly one of four outcomes, with an
// inactivity time-out and a body size limit. Create it on the heap right
// after sending the request and forget it: it deletes itself and the reply
// after its outcome.
class ReplyHandler : public QObject
{
    Q_OBJECT

public:
    static constexpr int HTTP_UNAUTHORIZED = 401;

    // A maximum response size of 0 or less means no limit.
    ReplyHandler(QNetworkReply* reply, const QString& requestName, int timeoutMs, long long maximumResponseSize);
    ~ReplyHandler() override;

    // Ends the watch without an outcome: aborts the reply and deletes the
    // handler once control is back in the event loop.
    void disconnectSignalsAbortAndDeleteMe();

signals:
    void unauthorized();
    void failure();
    void sslHandShakeFailure();
    void success(const QByteArray& body);

private slots:
    void onRequestTimeout();
    void onDownloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onReadyRead();
    void onRequestFinished();

private:
    enum class Outcome { Unauthorized, Failure, SslHandShakeFailure, Success };

    // Reads what has arrived; false once the body is over the limit (the
    // failure has then been reported).
    bool readAvailable();
    void finishWith(Outcome outcome);
    void log(const QString& text) const;

    QString m_requestName;
    int m_timeoutMs;
    QTimer m_timer;
    QPointer<QNetworkReply> m_reply;
    qint64 m_maximumResponseSize;
    qint64 m_readChunkSize = 4096;
    QByteArray m_responseBody;
    bool m_done = false;
};
