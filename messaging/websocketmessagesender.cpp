/*
 * Joins one accepted WebSocket to the back end in both directions. Each frame the base class
 * produces for an outgoing call is written to the socket, and each binary message from the socket
 * goes to the receiver, which works on the VpnBackend given at construction. A socket error, or a
 * close asked for by the receiver, ends in disconnect(). The socket's own disconnected signal is
 * passed on as clientDisconnected, which lets the holder of this object drop it.
 */
#include "websocketmessagesender.h"

#include <QDebug>
#include <QWebSocket>

WebSocketMessageSender::WebSocketMessageSender(QWebSocket* socket, VpnBackend& backend,
                                               FrontendMessageFactory& frontendFactory,
                                               BackendMessageFactory& backendFactory)
    : VpnFrontendJsonProtoMessageSender(frontendFactory)
    , m_socket(socket)
    , m_backendReceiver(backend, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, backendFactory)
{
    QObject::connect(this, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &WebSocketMessageSender::writeToSocket);
    // Only binary messages have a slot here, so a text message that comes after admission is
    // ignored.
    QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, this, &WebSocketMessageSender::read);
    QObject::connect(m_socket, &QWebSocket::disconnected, this, &WebSocketMessageSender::sendDisconnectedSignal);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QObject::connect(m_socket, &QWebSocket::errorOccurred, this, &WebSocketMessageSender::socketErrorReceived);
#else
    QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     &WebSocketMessageSender::socketErrorReceived);
#endif
    QObject::connect(&m_backendReceiver, &VpnBackendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &WebSocketMessageSender::disconnect);
}

WebSocketMessageSender::~WebSocketMessageSender()
{
    if (m_socket) {
        // Nothing of this front end is dispatched any more.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        // The signals are cut by now, so a disconnected emitted during this close cannot reach an
        // object that is half destroyed.
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        }
        m_socket->deleteLater();
    }
}

void WebSocketMessageSender::writeToSocket(const QByteArray& frame)
{
    if (!m_socket) {
        return;
    }
    m_socket->sendBinaryMessage(frame);
    // Hands the frame to the system at once, as far as it takes it without blocking, instead of at
    // the next pass of the event loop.
    m_socket->flush();
}

void WebSocketMessageSender::read(const QByteArray& bytes)
{
    m_backendReceiver.dataReceived(bytes);
}

void WebSocketMessageSender::sendDisconnectedSignal()
{
    emit clientDisconnected(this);
}

void WebSocketMessageSender::socketErrorReceived(QAbstractSocket::SocketError error)
{
    qDebug() << "WebSocket error received, closing connection. Error: " << error << " - ErrorString: "
             << (m_socket ? m_socket->errorString() : QString());
    // The error goes out before any close. By the time the queued disconnect() runs the socket may
    // have left the connected state, and then it does nothing; if this object has been destroyed,
    // the queued call is dropped with it.
    emit errorReceived(int(error));
    // Not from inside the socket's own signal: an error can come while the
    // socket is writing its close frame, and a close then would re-enter it.
    QMetaObject::invokeMethod(this, &WebSocketMessageSender::disconnect, Qt::QueuedConnection);
}

void WebSocketMessageSender::disconnect()
{
    // A socket that is already going needs no second close.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
    }
}
