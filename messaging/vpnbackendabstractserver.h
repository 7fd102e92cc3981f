#pragma once

#include <QObject>
#include <QString>

class AbstractFactoryProtocolMessageHandler;
class ServerAbstractSocket;

// The instance server of the single-instance link: the first instance
// listens under the application's name, answers its own client as the first
// connection and turns away every later one (the probe of another start),
// telling its own client so. Losing its last connection quits the
// application.
class VpnBackendAbstractServer : public QObject
{
    Q_OBJECT

public:
    explicit VpnBackendAbstractServer(AbstractFactoryProtocolMessageHandler& factory);
    ~VpnBackendAbstractServer() override;

    virtual bool checkPreviousInstance() = 0;
    virtual void cleanUpPreviousInstance() = 0;
    virtual bool startingServer() = 0;
    virtual bool isStarted() = 0;
    virtual void sendToConnectedSockets(const QString& message) = 0;
    virtual void disconnectOneSocket(ServerAbstractSocket* socket) = 0;
    virtual void disconnectAllSockets() = 0;

    QString serverName() const { return m_serverName; }
    int acceptedConnectionCount() const { return m_acceptedConnectionCount; }

    // Appended to the application name.
    static const QString serverLabelPostfix;
    // The application name and the postfix, placed where only this user can
    // reach it (LocalSocketPeer::privateSocketPath). Server, client and the
    // clean-up all use this one name.
    static QString instanceServerName();

public slots:
    virtual void onNewConnectionReceived() = 0;
    virtual void onConnectionClosed(ServerAbstractSocket* abstractSocket) = 0;

protected:
    AbstractFactoryProtocolMessageHandler& m_factory;
    int m_acceptedConnectionCount = 0;
    QString m_serverName;
};
