#pragma once

#include "messaging/streamsocketmessagesender.h"

#include <QLocalSocket>

// One front end connected over a local stream socket, shaped like the
// WebSocket one. The system has no server end that makes one.
class LocalSocketMessageSender : public StreamSocketMessageSender
{
    Q_OBJECT

public:
    // Takes the socket.
    LocalSocketMessageSender(QLocalSocket* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                             BackendMessageFactory& backendFactory);

signals:
    void clientDisconnected(LocalSocketMessageSender* me);

private:
    void flushSocket() override;
    void disconnectSocket() override;
    void socketErrorReceived(QLocalSocket::LocalSocketError error);
    // The socket handed in; only while there is one.
    QLocalSocket* localSocket() const { return static_cast<QLocalSocket*>(socket()); }
};
