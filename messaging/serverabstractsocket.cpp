/*
 * Passes received lines to the installed handler, dropping them while there is none, and ends the
 * object's life when its connection drops.
 */
#include "serverabstractsocket.h"

#include "messaging/abstractprotocolmessagehandler.h"

#include <QDebug>

ServerAbstractSocket::ServerAbstractSocket() = default;

ServerAbstractSocket::~ServerAbstractSocket() = default;

void ServerAbstractSocket::onSocketDisconnected()
{
    qDebug() << "ServerAbstractSocket Socket is disconnected.";
    // Listeners may still use the pointer here, since deleteLater comes after.
    emit connectionClosed(this);
    deleteLater();
}

void ServerAbstractSocket::onMessageFromSocketReceived(QString message)
{
    if (m_handler.isNull()) {
        qDebug() << "Error: Message Handler is Null";
        return;
    }
    m_handler->messageHandler(message);
}
