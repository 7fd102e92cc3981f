#pragma once

#include "platform/macos/latencycheck.h"

// Measures through the helper tool's "LatencyCheck"; the lower-level steps
// answer fixed values.
class MacosxLatencyCheckImpl : public LatencyCheck
{
    Q_OBJECT

public:
    MacosxLatencyCheckImpl();
    ~MacosxLatencyCheckImpl() override;

    quint16 ipChecksum(const quint16* words, int length) override;
    int setupForPing(const QString& host, int timeToLive) override;
    void initPingPacket(char* packet, int size, int sequence) override;
    int sendPing(const char* packet, int size) override;
    int recvPing(char* buffer, int size, int timeoutMicroseconds) override;
    int decodeReplyAndTakeTime(const char* buffer, int size) override;
    int allocateBuffers(int size) override;

    // `host` goes to the tool unchanged; blocks while the tool runs.
    int makePing(QString host, int timeoutMicroseconds) override;
};
