#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class AbstractProtocolMessageHandler;

// One connection accepted by the instance server. It deletes itself (later)
// once its connection drops; the server's list only points at it.
class ServerAbstractSocket : public QObject
{
    Q_OBJECT

public:
    ServerAbstractSocket();
    ~ServerAbstractSocket() override;

    virtual void sendMessage(const QString& message) const = 0;
    virtual bool waitForReadyRead(int msecs) = 0;
    virtual void closeSocket() = 0;

    // Installed by the factory; an earlier one is released.
    void setHandler(QSharedPointer<AbstractProtocolMessageHandler> handler) { m_handler = handler; }
    QSharedPointer<AbstractProtocolMessageHandler> handler() const { return m_handler; }

signals:
    void connectionClosed(ServerAbstractSocket* abstractSocket);

public slots:
    virtual void onSocketDisconnected();
    void onMessageFromSocketReceived(QString message);
    virtual void manageError() = 0;

protected:
    QSharedPointer<AbstractProtocolMessageHandler> m_handler;
};
