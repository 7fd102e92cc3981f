#pragma once

#include <QObject>
#include <QString>

// The controller of one running tunnel, whatever its type: the connect
// sequence starts the tunnel program through it, and the VPN process
// states stop it and answer its credential requests.
class AbstractManagementSocket : public QObject
{
    Q_OBJECT

public:
    AbstractManagementSocket() = default;

    virtual void startVPN() = 0;
    virtual bool isVPNRunning() = 0;

public slots:
    virtual void sendSigTerm() = 0;
    virtual void sendUsernamePassword(const QString& username, const QString& password) = 0;
};
