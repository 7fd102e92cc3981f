#pragma once

#include <QJsonObject>
#include <QString>

// Traffic counters of a running tunnel.
class ByteCount
{
public:
    static const QString JSONKEY_BYTES_RECEIVED;
    static const QString JSONKEY_BYTES_SENT;

    ByteCount(unsigned long long bytesReceived, unsigned long long bytesSent);

    bool operator==(const ByteCount& other) const;

    // For people: "512 B", "1.500 KiB".
    QString bytesReceived() const;
    QString bytesSent() const;
    QString getBytesReceivedPlainNumber() const;
    QString getBytesSentPlainNumber() const;
    QString toString() const;

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException on a malformed object.
    static ByteCount fromJsonMessage(const QJsonObject& object);

    static QString humanReadable(unsigned long long bytes);

private:
    unsigned long long m_bytesReceived;
    unsigned long long m_bytesSent;
};
