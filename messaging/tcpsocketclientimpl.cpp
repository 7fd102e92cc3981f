#include "tcpsocketclientimpl.h"

#include <QDebug>

const int TcpSocketClientImpl::CONNECTION_TIMEOUT_MSEC = 5000;

TcpSocketClientImpl::TcpSocketClientImpl(FrontendMessageFactory& frontendFactory,
                                         BackendMessageFactory& backendFactory, const QHostAddress& address,
                                         unsigned short port, int connectionTimeoutMsec, QObject* parent)
    : QObject(parent)
    , m_address(address)
    , m_port(port)
    , m_connectionTimeoutMsec(connectionTimeoutMsec)
    , m_frontendReceiver(m_frontendDispatcher, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                         frontendFactory)
    , m_backendSender(backendFactory)
{
    m_connectionTimer.setSingleShot(true);
    // The socket buffers what is written while it connects.
    QObject::connect(&m_backendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &TcpSocketClientImpl::writeFrame);
    QObject::connect(&m_socket, &QTcpSocket::connected, &m_connectionTimer, &QTimer::stop);
    QObject::connect(&m_socket, &QTcpSocket::connected, this, &TcpSocketClientImpl::connected);
    QObject::connect(&m_socket, &QTcpSocket::disconnected, this, &TcpSocketClientImpl::disconnected);
    QObject::connect(&m_socket, &QTcpSocket::readyRead, this, &TcpSocketClientImpl::messageReceived);
    QObject::connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpSocketClientImpl::socketErrorReceived);
    QObject::connect(&m_frontendReceiver, &VpnFrontendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &TcpSocketClientImpl::disconnect);
    QObject::connect(&m_connectionTimer, &QTimer::timeout, this, &TcpSocketClientImpl::onConnectionTimeout);
}

TcpSocketClientImpl::~TcpSocketClientImpl()
{
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
}

void TcpSocketClientImpl::connect()
{
    qDebug().noquote() << "Try connecting to " + m_address.toString() + "/" + QString::number(m_port);
    m_connectionTimer.start(m_connectionTimeoutMsec);
    m_socket.connectToHost(m_address, m_port, QIODevice::ReadWrite);
}

void TcpSocketClientImpl::disconnect()
{
    m_socket.disconnectFromHost();
}

void TcpSocketClientImpl::writeFrame(const QByteArray& frame)
{
    m_socket.write(frame);
    m_socket.flush();
}

void TcpSocketClientImpl::messageReceived()
{
    for (QByteArray bytes = m_socket.readAll(); !bytes.isEmpty(); bytes = m_socket.readAll()) {
        m_frontendReceiver.dataReceived(bytes);
    }
}

void TcpSocketClientImpl::socketErrorReceived(QAbstractSocket::SocketError error)
{
    qDebug() << "TcpSocket error received, closing connection. Error: " << error << " - ErrorString: "
             << m_socket.errorString();
    m_connectionTimer.stop();
    emit errorReceived(int(error));
    m_socket.disconnectFromHost();
}

void TcpSocketClientImpl::onConnectionTimeout()
{
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        return;
    }
    qDebug() << "TcpSocket connection timed out after" << m_connectionTimeoutMsec << "ms, closing connection";
    emit errorReceived(int(QAbstractSocket::SocketTimeoutError));
    m_socket.abort();
}
