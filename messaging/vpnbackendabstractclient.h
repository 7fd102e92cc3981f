#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class AbstractProtocolMessageHandler;

// The own client of the single-instance link: it asks the instance server
// whether it is the first instance and, from then on, keeps the link that
// quits the application when it drops.
class VpnBackendAbstractClient : public QObject
{
    Q_OBJECT

public:
    VpnBackendAbstractClient();
    ~VpnBackendAbstractClient() override;

    virtual bool startingClient() = 0;
    virtual void sendToServer(const QString& message) = 0;
    virtual void emitQuitApplication();
    virtual void disconnectSocket() = 0;

    // Installed by the factory; an earlier one is released.
    void setHandler(QSharedPointer<AbstractProtocolMessageHandler> handler) { m_handler = handler; }
    QSharedPointer<AbstractProtocolMessageHandler> handler() const { return m_handler; }
    QString serverName() const { return m_serverName; }

signals:
    void quitApplication();

public slots:
    void handleServerMessage(QString message);

protected:
    QString m_serverName;
    QSharedPointer<AbstractProtocolMessageHandler> m_handler;
};
