/*
 * Hands the whole measurement to Kalvix through makePing. The packet-level overrides do no work:
 * they return 0 or -1, or leave the buffer untouched.
 */
#include "platform/macos/macosxlatencycheckimpl.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"

#include <QDebug>

MacosxLatencyCheckImpl::MacosxLatencyCheckImpl() = default;

MacosxLatencyCheckImpl::~MacosxLatencyCheckImpl() = default;

quint16 MacosxLatencyCheckImpl::ipChecksum(const quint16*, int)
{
    return 0;
}

int MacosxLatencyCheckImpl::setupForPing(const QString&, int)
{
    return -1;
}

void MacosxLatencyCheckImpl::initPingPacket(char*, int, int)
{
}

int MacosxLatencyCheckImpl::sendPing(const char*, int)
{
    return -1;
}

int MacosxLatencyCheckImpl::recvPing(char*, int, int)
{
    return -1;
}

int MacosxLatencyCheckImpl::decodeReplyAndTakeTime(const char*, int)
{
    return -1;
}

int MacosxLatencyCheckImpl::allocateBuffers(int)
{
    return -1;
}

int MacosxLatencyCheckImpl::makePing(QString host, int timeoutMicroseconds)
{
    Kalvix kalvix;
    try {
        // The timeout stays in microseconds and travels as decimal text: 500000 becomes "500000".
        return kalvix.makePing(host, QString::number(timeoutMicroseconds));
    } catch (const KalvixFailed&) {
        qDebug() << "Kalvix failed";
        // The exception stops here, so a caller learns of a tool failure only through -1.
        return -1;
    }
}
