/*
 * Gives web clients their timers and reply watchers through one replaceable process-wide clock:
 * callers ask current() for it, and its virtual factory methods decide which kind of object they
 * get.
 */
#include "webclock.h"

#include "replyhandler.h"

#include <QTimer>

namespace {

class QtWebTimer : public WebTimer
{
public:
    explicit QtWebTimer(QObject* parent)
        : WebTimer(parent)
    {
        // Signal to signal: an expiry of the inner timer goes out as the wrapper's own timeout, so
        // listeners need no access to the QTimer.
        connect(&m_timer, &QTimer::timeout, this, &WebTimer::timeout);
    }

    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }
    bool isSingleShot() const override { return m_timer.isSingleShot(); }
    void setInterval(int milliseconds) override { m_timer.setInterval(milliseconds); }
    int interval() const override { return m_timer.interval(); }
    bool isActive() const override { return m_timer.isActive(); }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

WebClock* installedClock = nullptr;

} // namespace

WebClock::~WebClock() = default;

WebTimer* WebClock::createTimer(QObject* parent)
{
    return new QtWebTimer(parent);
}

ReplyHandler* WebClock::watchReply(QNetworkReply* reply, const QString& requestName, int timeoutMs,
                                   long long maximumResponseSize)
{
    return new ReplyHandler(reply, requestName, timeoutMs, maximumResponseSize);
}

WebClock& WebClock::current()
{
    static WebClock qtClock;
    return installedClock ? *installedClock : qtClock;
}

void WebClock::install(WebClock* clock)
{
    // Affects later current() calls; timers and watchers already handed out stay as they were
    // created.
    installedClock = clock;
}
