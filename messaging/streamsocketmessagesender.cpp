/*
 * Ties one stream socket to both directions of the JSON protocol. A frame made by the base sender
 * arrives through sendQByteArraySignal and is written and flushed at once; bytes from the socket
 * go to m_backendReceiver, which turns them into back-end calls. A close asked for by the receiver
 * and a socket error both end in disconnect(), which leaves the actual closing to the transport
 * subclass.
 */
#include "streamsocketmessagesender.h"

StreamSocketMessageSender::StreamSocketMessageSender(QIODevice* socket, VpnBackend& backend,
                                                     FrontendMessageFactory& frontendFactory,
                                                     BackendMessageFactory& backendFactory)
    : VpnFrontendJsonProtoMessageSender(frontendFactory)
    , m_socket(socket)
    , m_backendReceiver(backend, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, backendFactory)
{
    QObject::connect(this, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &StreamSocketMessageSender::writeToSocket);
    QObject::connect(m_socket, &QIODevice::readyRead, this, &StreamSocketMessageSender::read);
    QObject::connect(&m_backendReceiver, &VpnBackendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &StreamSocketMessageSender::disconnect);
}

StreamSocketMessageSender::~StreamSocketMessageSender()
{
    if (m_socket) {
        // Cut before the release so that no late signal of the socket reaches an object being torn
        // down. deleteLater keeps the socket valid until control is back in the event loop, even
        // when this runs inside one of its signals.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
}

void StreamSocketMessageSender::writeToSocket(const QByteArray& frame)
{
    if (!m_socket) {
        return;
    }
    m_socket->write(frame);
    flushSocket();
}

void StreamSocketMessageSender::read()
{
    if (!m_socket) {
        return;
    }
    // The socket is tested again after each chunk, since handling the bytes can run calls that end
    // with the socket gone. An empty read ends the loop.
    for (QByteArray bytes = m_socket->readAll(); !bytes.isEmpty(); bytes = m_socket ? m_socket->readAll() : QByteArray()) {
        m_backendReceiver.dataReceived(bytes);
    }
}

void StreamSocketMessageSender::socketFailed(int socketError)
{
    emit errorReceived(socketError);
    disconnect();
}

void StreamSocketMessageSender::disconnect()
{
    if (m_socket) {
        disconnectSocket();
    }
}
