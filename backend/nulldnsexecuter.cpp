/*
 * Answers a DNS change request with one debug line; the interface and server list are ignored.
 */
#include "nulldnsexecuter.h"

#include <QDebug>

void NullDnsExecuter::pushAfterConnect(QSharedPointer<VpnInterface>, const QList<QString>&)
{
    qDebug() << "DNS values will not be changed, this implementation is only for logging purpose!";
}
