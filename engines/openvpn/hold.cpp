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
    m_lockCount.ref();
    return new HoldLock(this);
}

void Hold::holdRelease()
{
    qDebug() << "Hold: releasing a HoldLock";
    if (m_lockCount.fetchAndSubOrdered(1) != 1) {
        return;
    }
    if (m_abort) {
        emit abort();
    } else {
        emit release();
    }
}

void Hold::holdAbort()
{
    m_abort = true;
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
    if (!m_armed) {
        qDebug() << "HoldLock was already aborted or released";
        return;
    }
    m_armed = false;
    parent()->holdRelease();
}

void HoldLock::abort()
{
    if (!m_armed) {
        qDebug() << "HoldLock was already aborted or released";
        return;
    }
    m_armed = false;
    parent()->holdAbort();
}
