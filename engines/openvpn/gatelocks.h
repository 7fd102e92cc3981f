#pragma once

#include <QAtomicInt>

// The lock count of a tunnel-event gate (Hold, Remote): the gate settles
// once the last lock taken on it is settled, and one abort among the
// settled locks makes the outcome an abort.
class GateLocks
{
public:
    void take() { m_count.ref(); }
    void markAborted() { m_aborted = true; }
    // Settles one lock; true when it was the last open one. The gate does
    // not reset itself.
    bool settleOne() { return m_count.fetchAndSubOrdered(1) == 1; }
    bool aborted() const { return m_aborted; }

private:
    QAtomicInt m_count;
    bool m_aborted = false;
};

// The armed flag of one lock: only its first release or abort counts.
class LockArming
{
public:
    // `settledText` is logged on every later release or abort.
    explicit LockArming(const char* settledText)
        : m_settledText(settledText)
    {
    }

    // True the first time only.
    bool disarm();

private:
    const char* m_settledText;
    bool m_armed = true;
};
