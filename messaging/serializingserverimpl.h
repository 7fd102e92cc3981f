#pragma once

#include "messaging/messagepassingserver.h"
#include "messaging/vpnbackenddispatcher.h"
#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"

#include <QObject>

class BackendMessageFactory;
class FrontendMessageFactory;

// The back-end end of the in-process transport that encodes every call as a
// frame and decodes it again, as a front end in another process would see
// it. Every frame passes a signal a recorder can observe.
class SerializingServerImpl : public QObject, public MessagePassingServer
{
    Q_OBJECT

public:
    SerializingServerImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory);

    VpnFrontend& getFrontend() override { return m_frontendSender; }
    void addBackend(VpnBackend* backend) override;

signals:
    // Every frame from the back end to the front ends, whole, once.
    void sendMessageToClient(const QByteArray& bytes);

public slots:
    void receiveMessageFromClient(const QByteArray& bytes);

private:
    VpnFrontendJsonProtoMessageSender m_frontendSender;
    VpnBackendDispatcher m_backendDispatcher;
    // Its close signal has no connection to act on: it is joined to nothing.
    VpnBackendJsonProtoMessageReceiver m_backendReceiver;
};
