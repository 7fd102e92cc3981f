/*
 * Wraps one accepted local socket: incoming bytes become lines for the handler of the base class,
 * and outgoing messages are framed and flushed. The socket's disconnected signal leads to the base
 * class slot that schedules this wrapper's deletion, and the destructor then releases the socket.
 */
#include "serverlocalsocket.h"

#include <QDebug>

ServerLocalSocket::ServerLocalSocket(QLocalSocket* socket)
    : m_socket(socket)
{
    // The socket lives as long as this wrapper, not as long as the server
    // that accepted it.
    socket->setParent(nullptr);
    connect(socket, &QLocalSocket::readyRead, this, &ServerLocalSocket::onReadyReadReceived);
    connect(socket, &QLocalSocket::errorOccurred, this, &ServerLocalSocket::manageError);
    connect(socket, &QLocalSocket::disconnected, this, &ServerLocalSocket::onSocketDisconnected);
}

ServerLocalSocket::~ServerLocalSocket()
{
    qDebug() << "Deleting ServerLocalSocket";
    if (!m_socket.isNull()) {
        // Must come before disconnectFromServer, whose disconnected signal would otherwise call
        // back into an object that is being destroyed.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        if (m_socket->state() == QLocalSocket::ConnectedState) {
            m_socket->disconnectFromServer();
        }
        // Deferred, because this destructor may run while the socket is still inside one of its
        // own signals.
        m_socket->deleteLater();
    }
}

void ServerLocalSocket::sendMessage(const QString& message) const
{
    if (m_socket.isNull()) {
        return;
    }
    m_socket->write(ProtocolLineReader::frame(message));
    // Pushes the line out now instead of waiting for the event loop.
    m_socket->flush();
}

bool ServerLocalSocket::waitForReadyRead(int msecs)
{
    return !m_socket.isNull() && m_socket->waitForReadyRead(msecs);
}

void ServerLocalSocket::closeSocket()
{
    if (!m_socket.isNull()) {
        m_socket->disconnectFromServer();
    }
}

void ServerLocalSocket::manageError()
{
    if (m_socket.isNull()) {
        return;
    }
    qDebug().noquote() << "LocalSocker ErrorString:" << m_socket->errorString();
    qDebug() << "LocalSocket Error:" << m_socket->error();
}

void ServerLocalSocket::onReadyReadReceived()
{
    if (m_socket.isNull()) {
        return;
    }
    bool overflow = false;
    const QStringList lines = m_reader.readLines(*m_socket, overflow);
    // Complete lines that came before an over-long one are still handled, and only then is the
    // connection closed.
    for (const QString& line : lines) {
        onMessageFromSocketReceived(line);
    }
    if (overflow) {
        qWarning() << "Error: a single-instance client sent an over-long line; closing it";
        closeSocket();
    }
}
