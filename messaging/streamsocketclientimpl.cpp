/*
 * Runs the client end of a stream connection around a socket that the derived transport opens and
 * closes. Outgoing calls are encoded by the back-end sender and written by writeFrame; incoming
 * bytes go through messageReceived to the receiver, which serves the dispatcher. A single-shot
 * timer limits each attempt to connect, and the transport must report the outcome through
 * socketConnected or socketFailed to stop it.
 */
#include "streamsocketclientimpl.h"

#include <QAbstractSocket>
#include <QDebug>

StreamSocketClientImpl::StreamSocketClientImpl(QIODevice* socket, const char* kind,
                                               FrontendMessageFactory& frontendFactory,
                                               BackendMessageFactory& backendFactory, int connectionTimeoutMsec,
                                               QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_kind(kind)
    , m_connectionTimeoutMsec(connectionTimeoutMsec)
    , m_frontendReceiver(m_frontendDispatcher, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                         frontendFactory)
    , m_backendSender(backendFactory)
{
    m_connectionTimer.setSingleShot(true);
    QObject::connect(&m_backendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &StreamSocketClientImpl::writeFrame);
    QObject::connect(m_socket.get(), &QIODevice::readyRead, this, &StreamSocketClientImpl::messageReceived);
    QObject::connect(&m_frontendReceiver, &VpnFrontendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &StreamSocketClientImpl::disconnect);
    QObject::connect(&m_connectionTimer, &QTimer::timeout, this, &StreamSocketClientImpl::onConnectionTimeout);
}

StreamSocketClientImpl::~StreamSocketClientImpl()
{
    // The socket is destroyed after the other members, so a signal it sends while closing must no
    // longer reach this object.
    QObject::disconnect(m_socket.get(), nullptr, this, nullptr);
}

void StreamSocketClientImpl::connect()
{
    // Started before the socket is opened: should the connection succeed or fail within
    // openSocket, the stop must find the timer running, or a later start would leave it ticking.
    m_connectionTimer.start(m_connectionTimeoutMsec);
    openSocket();
}

void StreamSocketClientImpl::disconnect()
{
    disconnectSocket();
}

void StreamSocketClientImpl::socketConnected()
{
    m_connectionTimer.stop();
    emit connected();
}

void StreamSocketClientImpl::socketFailed(int socketError)
{
    m_connectionTimer.stop();
    emit errorReceived(socketError);
    disconnectSocket();
}

void StreamSocketClientImpl::writeFrame(const QByteArray& frame)
{
    m_socket->write(frame);
    flushSocket();
}

void StreamSocketClientImpl::messageReceived()
{
    // Reads again until nothing is left, which also picks up bytes that arrive while a frame is
    // being handled.
    for (QByteArray bytes = m_socket->readAll(); !bytes.isEmpty(); bytes = m_socket->readAll()) {
        m_frontendReceiver.dataReceived(bytes);
    }
}

void StreamSocketClientImpl::onConnectionTimeout()
{
    // A time-out that fires although the socket is already connected must not abort a working
    // connection.
    if (isSocketConnected()) {
        return;
    }
    qDebug() << m_kind << "connection timed out after" << m_connectionTimeoutMsec << "ms, closing connection";
    // The local socket's codes are the same numbers as these.
    emit errorReceived(int(QAbstractSocket::SocketTimeoutError));
    abortSocket();
}
