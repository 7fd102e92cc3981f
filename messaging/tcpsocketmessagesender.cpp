#include "tcpsocketmessagesender.h"

#include <QDebug>

TcpSocketMessageSender::TcpSocketMessageSender(QTcpSocket* socket, VpnBackend& backend,
                                             FrontendMessageFactory& frontendFactory,
                                             BackendMessageFactory& backendFactory)
    : VpnFrontendJsonProtoMessageSender(frontendFactory)
    , m_socket(socket)
    , m_backendReceiver(backend, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, backendFactory)
{
    QObject::connect(this, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &TcpSocketMessageSender::writeToSocket);
    QObject::connect(m_socket, &QTcpSocket::readyRead, this, &TcpSocketMessageSender::read);
    QObject::connect(m_socket, &QTcpSocket::disconnected, this, &TcpSocketMessageSender::sendDisconnectedSignal);
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpSocketMessageSender::socketErrorReceived);
    QObject::connect(&m_backendReceiver, &VpnBackendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &TcpSocketMessageSender::disconnect);
}

TcpSocketMessageSender::~TcpSocketMessageSender()
{
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
}

void TcpSocketMessageSender::writeToSocket(const QByteArray& frame)
{
    if (!m_socket) {
        return;
    }
    m_socket->write(frame);
    m_socket->flush();
}

void TcpSocketMessageSender::read()
{
    if (!m_socket) {
        return;
    }
    for (QByteArray bytes = m_socket->readAll(); !bytes.isEmpty(); bytes = m_socket ? m_socket->readAll() : QByteArray()) {
        m_backendReceiver.dataReceived(bytes);
    }
}

void TcpSocketMessageSender::sendDisconnectedSignal()
{
    emit clientDisconnected(this);
}

void TcpSocketMessageSender::socketErrorReceived(QAbstractSocket::SocketError error)
{
    qDebug() << "TcpSocket error received, closing connection. Error: " << error << " - ErrorString: " << (m_socket ? m_socket->errorString() : QString());
    emit errorReceived(int(error));
    disconnect();
}

void TcpSocketMessageSender::disconnect()
{
    if (m_socket) {
        m_socket->disconnectFromHost();
    }
}
