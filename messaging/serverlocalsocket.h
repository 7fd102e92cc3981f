/*
 * Declares the local-socket form of a server connection, which adds line framing to the abstract
 * one.
 */
#pragma once

#include "messaging/protocollinereader.h"
#include "messaging/serverabstractsocket.h"

#include <QLocalSocket>
#include <QPointer>

// An accepted local-socket connection of the instance server; it owns the
// socket.
class ServerLocalSocket : public ServerAbstractSocket
{
    Q_OBJECT

public:
    explicit ServerLocalSocket(QLocalSocket* socket);
    ~ServerLocalSocket() override;

    void sendMessage(const QString& message) const override;
    bool waitForReadyRead(int msecs) override;
    void closeSocket() override;

    // Compares the socket pointers, so two wrappers whose sockets are both gone also count as
    // equal.
    bool operator==(const ServerLocalSocket& other) const { return m_socket == other.m_socket; }

public slots:
    void manageError() override;
    void onReadyReadReceived();

private:
    // Turns null if the socket is deleted elsewhere, so test it before use.
    QPointer<QLocalSocket> m_socket;
    // Holds the unfinished line between reads, so each connection needs its own.
    ProtocolLineReader m_reader;
};
