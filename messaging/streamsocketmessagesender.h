#pragma once

#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"

#include <QIODevice>
#include <QPointer>

// One front end connected over a stream socket, whatever carries the stream:
// every VpnFrontend call becomes one frame on it, and the frames it sends
// reach the back ends. The transport flushes and closes its own kind of
// socket and logs its errors in its own words. Released with deleteLater,
// and its socket with it.
class StreamSocketMessageSender : public VpnFrontendJsonProtoMessageSender
{
    Q_OBJECT

public:
    ~StreamSocketMessageSender() override;

    void disconnect();

signals:
    void errorReceived(int socketError);

protected:
    // Takes the socket.
    StreamSocketMessageSender(QIODevice* socket, VpnBackend& backend, FrontendMessageFactory& frontendFactory,
                              BackendMessageFactory& backendFactory);

    // Null once the socket has gone.
    QIODevice* socket() const { return m_socket; }
    // After the transport has logged a socket error: tells, then closes.
    void socketFailed(int socketError);

private:
    // Both called only while there is a socket.
    virtual void flushSocket() = 0;
    virtual void disconnectSocket() = 0;

    void writeToSocket(const QByteArray& frame);
    void read();

    QPointer<QIODevice> m_socket;
    VpnBackendJsonProtoMessageReceiver m_backendReceiver;
};
