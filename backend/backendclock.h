#pragma once

#include <QDateTime>
#include <QObject>

// A timer of the back end: Qt's in the application, one that a test moves
// by hand otherwise.
class BackendTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSingleShot(bool singleShot) = 0;
    virtual bool isSingleShot() const = 0;
    // (Re)starts the timer: it fires after `milliseconds`, and every
    // `milliseconds` afterwards unless it is single-shot.
    virtual void start(int milliseconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;

signals:
    void timeout();
};

// Where the back end takes the time and the timers it runs for minutes or
// hours (the refresh of the local DNS cache). Tests install a clock of
// their own and move time instead of waiting for it.
class BackendClock
{
public:
    BackendClock() = default;
    virtual ~BackendClock();
    BackendClock(const BackendClock&) = delete;
    BackendClock& operator=(const BackendClock&) = delete;

    virtual QDateTime now() const;
    // A stopped, repeating timer owned by `parent`.
    virtual BackendTimer* createTimer(QObject* parent);

    // The installed clock, else Qt's.
    static BackendClock& current();
    // Makes `clock` the current one; null puts Qt's back. The caller keeps
    // ownership and uninstalls it before deleting it.
    static void install(BackendClock* clock);
};
