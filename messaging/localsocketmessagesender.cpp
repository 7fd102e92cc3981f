#include "localsocketmessagesender.h"

#include <QDebug>

LocalSocketMessageSender::LocalSocketMessageSender(QLocalSocket* socket, VpnBackend& backend,
                                             FrontendMessageFactory& frontendFactory,
                                             BackendMessageFactory& backendFactory)
    : VpnFrontendJsonProtoMessageSender(frontendFactory)
    , m_socket(socket)
    , m_backendReceiver(backend, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, backendFactory)
{
    QObject::connect(this, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &LocalSocketMessageSender::writeToSocket);
    QObject::connect(m_socket, &QLocalSocket::readyRead, this, &LocalSocketMessageSender::read);
    QObject::connect(m_socket, &QLocalSocket::disconnected, this, &LocalSocketMessageSender::sendDisconnectedSignal);
    QObject::connect(m_socket, &QLocalSocket::errorOccurred, this, &LocalSocketMessageSender::socketErrorReceived);
    QObject::connect(&m_backendReceiver, &VpnBackendJsonProtoMessageReceiver::closeConnectionSignal, this,
                     &LocalSocketMessageSender::disconnect);
}

LocalSocketMessageSender::~LocalSocketMessageSender()
{
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->deleteLater();
    }
}

void LocalSocketMessageSender::writeToSocket(const QByteArray& frame)
{
    if (!m_socket) {
        return;
    }
    m_socket->write(frame);
    m_socket->flush();
}

void LocalSocketMessageSender::read()
{
    if (!m_socket) {
        return;
    }
    for (QByteArray bytes = m_socket->readAll(); !bytes.isEmpty(); bytes = m_socket ? m_socket->readAll() : QByteArray()) {
        m_backendReceiver.dataReceived(bytes);
    }
}

void LocalSocketMessageSender::sendDisconnectedSignal()
{
    emit clientDisconnected(this);
}

void LocalSocketMessageSender::socketErrorReceived(QLocalSocket::LocalSocketError error)
{
    qDebug() << "LocalSocket error received, closing connection. Error: " << error;
    emit errorReceived(int(error));
    disconnect();
}

void LocalSocketMessageSender::disconnect()
{
    if (m_socket) {
        m_socket->disconnectFromServer();
    }
}
