#pragma once

#include "messaging/simpleprotocolmessagehandlerfactory.h"
#include "messaging/vpnbackendlocalsocketclient.h"
#include "messaging/vpnbackendlocalsocketserver.h"

#include <QObject>
#include <QSharedPointer>

class ClientSimpleProtocolMessageHandler;

// Keeps one instance of the application per user. The server side is asked
// first: when no other instance answers, this one listens. Then its own
// client joins and must hear that it is the first instance. The link stays
// up for the life of the process; when the own client loses it,
// exitApplication() is emitted.
class ClientServerNegotiator : public QObject
{
    Q_OBJECT

public:
    ClientServerNegotiator();

    // True when no other instance answered and the own server listens.
    bool negotiateServerSide();
    // After a successful negotiateServerSide: true when the own client got
    // through and was told it is the first instance.
    bool negotiateClientSide();

    VpnBackendLocalSocketServer& server() { return m_server; }
    VpnBackendLocalSocketClient& client() { return m_client; }

signals:
    void exitApplication();

public slots:
    void emitExitApplication();

private:
    SimpleProtocolMessageHandlerFactory m_factory;
    VpnBackendLocalSocketClient m_client;
    VpnBackendLocalSocketServer m_server;
    QSharedPointer<ClientSimpleProtocolMessageHandler> m_clientHandler;
};
