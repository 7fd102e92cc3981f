#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;
class ReplyHandler;

// A timer of the web clients: Qt's in the application, one that a test
// moves by hand otherwise.
class WebTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSingleShot(bool singleShot) = 0;
    virtual bool isSingleShot() const = 0;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;
    // (Re)starts the timer with its interval.
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void timeout();
};

// Where the service clients take their timers and reply watchers from. Their
// retry waits, the announcement interval and the reply time-outs run to
// minutes, so a test installs a clock of its own and moves time instead of
// waiting for it.
class WebClock
{
public:
    WebClock() = default;
    virtual ~WebClock();
    WebClock(const WebClock&) = delete;
    WebClock& operator=(const WebClock&) = delete;

    // A stopped timer owned by `parent`.
    virtual WebTimer* createTimer(QObject* parent);
    // A new ReplyHandler over the reply; it deletes itself when done.
    virtual ReplyHandler* watchReply(QNetworkReply* reply, const QString& requestName, int timeoutMs,
                                     long long maximumResponseSize);

    // The installed clock, else Qt's.
    static WebClock& current();
    // Makes `clock` the current one; null puts Qt's back. The caller keeps
    // ownership and uninstalls it before deleting it.
    static void install(WebClock* clock);
};
