/*
 * Lets a lock's first release or abort through and turns later ones into a logged no-op.
 */
#include "gatelocks.h"

#include <QDebug>

bool LockArming::disarm()
{
    if (!m_armed) {
        qDebug() << m_settledText;
        return false;
    }
    m_armed = false;
    return true;
}
