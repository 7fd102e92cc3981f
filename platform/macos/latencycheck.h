#pragma once

#include <QObject>
#include <QString>

// The round-trip time to a host (the application's "ping" option). The
// probe itself needs root, so the platform's check asks the helper tool;
// the lower-level steps are part of the interface but nothing calls them.
class LatencyCheck : public QObject
{
    Q_OBJECT

public:
    ~LatencyCheck() override;

    virtual quint16 ipChecksum(const quint16* words, int length) = 0;
    virtual int setupForPing(const QString& host, int timeToLive) = 0;
    virtual void initPingPacket(char* packet, int size, int sequence) = 0;
    virtual int sendPing(const char* packet, int size) = 0;
    virtual int recvPing(char* buffer, int size, int timeoutMicroseconds) = 0;
    virtual int decodeReplyAndTakeTime(const char* buffer, int size) = 0;
    virtual int allocateBuffers(int size) = 0;

    // Milliseconds (at least 1), or -1.
    virtual int makePing(QString host, int timeoutMicroseconds) = 0;

protected:
    LatencyCheck();
};
