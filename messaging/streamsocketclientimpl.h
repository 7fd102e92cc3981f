#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"

#include <QIODevice>
#include <QObject>
#include <QTimer>

#include <memory>

class BackendMessageFactory;
class FrontendMessageFactory;

// A client end that carries the JSON frames over a stream socket, whatever
// carries the stream; frames are found by their end byte. The transport
// opens, flushes, closes and aborts its own kind of socket, tells whether it
// is connected, and logs its errors in its own words.
class StreamSocketClientImpl : public QObject, public MessagePassingClient
{
    Q_OBJECT

public:
    ~StreamSocketClientImpl() override;

    VpnBackend& getBackend() override { return m_backendSender; }
    VpnFrontendDispatcher& getFrontendDispatcher() override { return m_frontendDispatcher; }
    // Returns at once; a connection not made within the time-out reports
    // an error.
    void connect() override;
    void disconnect();

signals:
    void connected();
    void disconnected();
    void errorReceived(int socketError);

protected:
    // Takes the socket; `kind` names the transport in the log.
    StreamSocketClientImpl(QIODevice* socket, const char* kind, FrontendMessageFactory& frontendFactory,
                           BackendMessageFactory& backendFactory, int connectionTimeoutMsec, QObject* parent);

    QIODevice& socket() const { return *m_socket; }
    // For the transport's connected signal.
    void socketConnected();
    // After the transport has logged a socket error: tells, then closes.
    void socketFailed(int socketError);

private:
    virtual void openSocket() = 0;
    virtual void flushSocket() = 0;
    virtual void disconnectSocket() = 0;
    virtual void abortSocket() = 0;
    virtual bool isSocketConnected() const = 0;

    void writeFrame(const QByteArray& frame);
    void messageReceived();
    void onConnectionTimeout();

    // First, so that it goes last.
    const std::unique_ptr<QIODevice> m_socket;
    const char* const m_kind;
    const int m_connectionTimeoutMsec;
    VpnFrontendDispatcher m_frontendDispatcher;
    VpnFrontendJsonProtoMessageReceiver m_frontendReceiver;
    VpnBackendJsonProtoMessageSender m_backendSender;
    QTimer m_connectionTimer;
};
