#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"

#include <QObject>

class BackendMessageFactory;
class FrontendMessageFactory;
class SerializingServerImpl;

// The front-end end of the serializing transport. The front ends receive
// rebuilt copies, never the back end's objects.
class SerializingClientImpl : public QObject, public MessagePassingClient
{
    Q_OBJECT

public:
    SerializingClientImpl(FrontendMessageFactory& frontendFactory, SerializingServerImpl& server,
                          BackendMessageFactory& backendFactory);

    // Usable at once; its frames reach the server end after connect().
    VpnBackend& getBackend() override { return m_backendSender; }
    VpnFrontendDispatcher& getFrontendDispatcher() override { return m_frontendDispatcher; }
    // Once; a second call changes nothing.
    void connect() override;

signals:
    // Every frame from the front ends to the back end, whole, once.
    void sendMessageToServer(const QByteArray& bytes);

public slots:
    void receiveMessageFromServer(const QByteArray& bytes);

private:
    SerializingServerImpl& m_server;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnBackendJsonProtoMessageSender m_backendSender;
    // Its close signal has no connection to act on: it is joined to nothing.
    VpnFrontendJsonProtoMessageReceiver m_frontendReceiver;
    bool m_connected = false;
};
