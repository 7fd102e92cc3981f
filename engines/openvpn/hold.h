#pragma once

#include "engines/openvpn/gatelocks.h"

#include <QObject>

class HoldLock;

// Gate of the tunnel program's hold: released (or aborted) once the last
// lock a handler took on it is settled.
class Hold : public QObject
{
    Q_OBJECT

public:
    Hold(int holdNumber, QObject* parent);
    ~Hold() override;

    HoldLock* operator()();
    bool isFirstHold() const { return m_holdNumber == 0; }
    void holdRelease();
    void holdAbort();

signals:
    void abort();
    void release();

private:
    int m_holdNumber;
    GateLocks m_locks;
};

class HoldLock : public QObject
{
    Q_OBJECT

public:
    explicit HoldLock(Hold* hold);
    virtual Hold* parent() const;

public slots:
    void abort();
    void release();

private:
    LockArming m_arming{"HoldLock was already aborted or released"};
};
