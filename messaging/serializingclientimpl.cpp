/*
 * Links the front ends to a server object in the same process. A call on the back-end sender
 * becomes a frame that leaves through sendMessageToServer; a frame from the server goes to the
 * receiver, which decodes it for the dispatcher. The constructor wires only the sender to the
 * signal, and connect() adds the links to and from the server.
 */
#include "serializingclientimpl.h"

#include "messaging/serializingserverimpl.h"

SerializingClientImpl::SerializingClientImpl(FrontendMessageFactory& frontendFactory, SerializingServerImpl& server,
                                             BackendMessageFactory& backendFactory)
    : m_server(server)
    , m_backendSender(backendFactory)
    , m_frontendReceiver(m_frontendDispatcher, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                         frontendFactory)
{
    QObject::connect(&m_backendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &SerializingClientImpl::sendMessageToServer);
}

void SerializingClientImpl::connect()
{
    // Repeating the connections would deliver each frame twice in both directions.
    if (m_connected) {
        return;
    }
    m_connected = true;
    // Both ends live on one thread, so each frame is decoded inside the
    // emitting call.
    QObject::connect(this, &SerializingClientImpl::sendMessageToServer, &m_server,
                     &SerializingServerImpl::receiveMessageFromClient);
    QObject::connect(&m_server, &SerializingServerImpl::sendMessageToClient, this,
                     &SerializingClientImpl::receiveMessageFromServer);
}

void SerializingClientImpl::receiveMessageFromServer(const QByteArray& bytes)
{
    m_frontendReceiver.dataReceived(bytes);
}
