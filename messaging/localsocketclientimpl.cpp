#include "localsocketclientimpl.h"

#include <QDebug>

const int LocalSocketClientImpl::CONNECTION_TIMEOUT_MSEC = 3000;

LocalSocketClientImpl::LocalSocketClientImpl(FrontendMessageFactory& frontendFactory,
                                             BackendMessageFactory& backendFactory, const QString& serverName,
                                             int connectionTimeoutMsec, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName)
    , m_connectionTimeoutMsec(connectionTimeoutMsec)
    , m_frontendReceiver(m_frontendDispatcher, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                         frontendFactory)
    , m_backendSender(backendFactory)
{
    m_connectionTimer.setSingleShot(true);
    QObject::connect(&m_backendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &LocalSocketClientImpl::writeFrame);
    QObject::connect(&m_socket, &QLocalSocket::connected, &m_connectionTimer, &QTimer::stop);
    QObject::connect(&m_socket, &QLocalSocket::connected, this, &LocalSocketClientImpl::connected);
    QObject::connect(&m_socket, &QLocalSocket::disconnected, this, &LocalSocketClientImpl::disconnected);
    QObject::connect(&m_socket, &QLocalSocket::readyRead, this, &LocalSocketClientImpl::messageReceived);
    QObject::connect(&m_socket, &QLocalSocket::errorOccurred, this, &LocalSocketClientImpl::socketErrorReceived);
    QObject::connect(&m_frontendReceiver, &VpnFrontendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &LocalSocketClientImpl::disconnect);
    QObject::connect(&m_connectionTimer, &QTimer::timeout, this, &LocalSocketClientImpl::onConnectionTimeout);
}

LocalSocketClientImpl::~LocalSocketClientImpl()
{
    QObject::disconnect(&m_socket, nullptr, this, nullptr);
}

void LocalSocketClientImpl::connect()
{
    m_connectionTimer.start(m_connectionTimeoutMsec);
    m_socket.connectToServer(m_serverName, QIODevice::ReadWrite);
}

void LocalSocketClientImpl::disconnect()
{
    m_socket.disconnectFromServer();
}

void LocalSocketClientImpl::writeFrame(const QByteArray& frame)
{
    m_socket.write(frame);
    m_socket.flush();
}

void LocalSocketClientImpl::messageReceived()
{
    for (QByteArray bytes = m_socket.readAll(); !bytes.isEmpty(); bytes = m_socket.readAll()) {
        m_frontendReceiver.dataReceived(bytes);
    }
}

void LocalSocketClientImpl::socketErrorReceived(QLocalSocket::LocalSocketError error)
{
    qDebug() << "LocalSocket error received, closing connection. Error: " << error;
    m_connectionTimer.stop();
    emit errorReceived(int(error));
    m_socket.disconnectFromServer();
}

void LocalSocketClientImpl::onConnectionTimeout()
{
    if (m_socket.state() == QLocalSocket::ConnectedState) {
        return;
    }
    qDebug() << "LocalSocket connection timed out after" << m_connectionTimeoutMsec << "ms, closing connection";
    emit errorReceived(int(QLocalSocket::SocketTimeoutError));
    m_socket.abort();
}
