/*
 * Declares the local-socket variant of the stream client, whose private overrides give the base
 * its socket operations.
 */
#pragma once

#include "messaging/streamsocketclientimpl.h"

#include <QLocalSocket>
#include <QString>

// A client end that carries the JSON frames over a local socket. No runnable
// makes one.
class LocalSocketClientImpl : public StreamSocketClientImpl
{
    Q_OBJECT

public:
    LocalSocketClientImpl(FrontendMessageFactory& frontendFactory, BackendMessageFactory& backendFactory,
                          const QString& serverName, int connectionTimeoutMsec, QObject* parent = nullptr);

    static const int CONNECTION_TIMEOUT_MSEC;

private:
    void openSocket() override;
    void flushSocket() override;
    void disconnectSocket() override;
    void abortSocket() override;
    bool isSocketConnected() const override;
    void socketErrorReceived(QLocalSocket::LocalSocketError error);
    // The cast holds because the constructor gives the base a QLocalSocket.
    QLocalSocket& localSocket() const { return static_cast<QLocalSocket&>(socket()); }

    // Kept because the connection is opened after construction, by openSocket.
    QString m_serverName;
};
