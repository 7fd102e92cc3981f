/*
 * Delays the answer to a hold until its last lock is settled: a lock's first release or abort goes
 * through its parent to the hold's count, and the last one emits the outcome.
 */
#include "hold.h"

#include <QDebug>

Hold::Hold(int holdNumber, QObject* parent)
    : QObject(parent)
    , m_holdNumber(holdNumber)
{
    qDebug() << "Hold created";
}

Hold::~Hold()
{
    qDebug() << "Hold destroyed";
}

HoldLock* Hold::operator()()
{
    qDebug() << "Hold: creating a new HoldLock";
    m_locks.take();
    // The lock is a child of the hold and dies with it.
    return new HoldLock(this);
}

void Hold::holdRelease()
{
    qDebug() << "Hold: releasing a HoldLock";
    if (!m_locks.settleOne()) {
        return;
    }
    if (m_locks.aborted()) {
        emit abort();
    } else {
        emit release();
    }
}

void Hold::holdAbort()
{
    // Marked before settling, because the last settling reads the mark: if A aborts and B releases
    // later, B's release emits abort().
    m_locks.markAborted();
    holdRelease();
}

HoldLock::HoldLock(Hold* hold)
    : QObject(hold)
{
}

Hold* HoldLock::parent() const
{
    return static_cast<Hold*>(QObject::parent());
}

void HoldLock::release()
{
    if (m_arming.disarm()) {
        parent()->holdRelease();
    }
}

void HoldLock::abort()
{
    if (m_arming.disarm()) {
        parent()->holdAbort();
    }
}
