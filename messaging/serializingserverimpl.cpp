/*
 * Turns calls on the front-end sender into frames on a signal, and feeds frames from the client to
 * a receiver that serves the added back ends.
 */
#include "serializingserverimpl.h"

SerializingServerImpl::SerializingServerImpl(FrontendMessageFactory& frontendFactory,
                                             BackendMessageFactory& backendFactory)
    : m_frontendSender(frontendFactory)
    , m_backendReceiver(m_backendDispatcher, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, backendFactory)
{
    QObject::connect(&m_frontendSender, &JsonProtoMessageSender::sendQByteArraySignal, this,
                     &SerializingServerImpl::sendMessageToClient);
}

void SerializingServerImpl::addBackend(VpnBackend* backend)
{
    // The new shared pointer takes ownership: the caller must neither delete the back end nor add
    // it twice.
    m_backendDispatcher.add(QSharedPointer<VpnBackend>(backend));
}

void SerializingServerImpl::receiveMessageFromClient(const QByteArray& bytes)
{
    m_backendReceiver.dataReceived(bytes);
}
