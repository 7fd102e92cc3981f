/*
 * Declares the TCP variant of the stream client, which adds only a target address, a port and the
 * socket-specific steps its base calls.
 */
#pragma once

#include "messaging/streamsocketclientimpl.h"

#include <QHostAddress>
#include <QTcpSocket>

// A client end that carries the JSON frames over a TCP connection. No
// runnable makes one.
class TcpSocketClientImpl : public StreamSocketClientImpl
{
    Q_OBJECT

public:
    TcpSocketClientImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                        const QHostAddress& address, unsigned short port, int connectionTimeoutMsec,
                        QObject* parent = nullptr);

    // In milliseconds, so five seconds. The constructor has no default timeout; a caller wanting
    // this value must pass it.
    static const int CONNECTION_TIMEOUT_MSEC;

private:
    void openSocket() override;
    void flushSocket() override;
    void disconnectSocket() override;
    void abortSocket() override;
    bool isSocketConnected() const override;
    void socketErrorReceived(QAbstractSocket::SocketError error);
    // The unchecked cast holds because the constructor gives the base a QTcpSocket.
    QTcpSocket& tcpSocket() const { return static_cast<QTcpSocket&>(socket()); }

    QHostAddress m_address;
    unsigned short m_port;
};
