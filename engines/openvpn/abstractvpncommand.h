/*
 * Pure interface between the code that prepares a tunnel and the program that runs it:
 * CipherHandler, for one, switches on the management query and passes its offer here without
 * knowing which program will start.
 */
#pragma once

#include <QHostAddress>
#include <QString>

class QProcess;
class BackendOpenVPNConfigCipher;

// The start command of a tunnel program. Handlers add their arguments to it
// before it starts.
class AbstractVpnCommand
{
public:
    // Virtual, so that deleting a command through this interface runs the destructor of its
    // implementation.
    virtual ~AbstractVpnCommand() = default;

    virtual QString getProgram() = 0;
    virtual void enableManagementUpDown() = 0;
    virtual bool isIPv6DisableNeeded() = 0;
    virtual void start(QProcess& process) = 0;
    virtual void enableManagementQuery() = 0;
    virtual void setCipher(const BackendOpenVPNConfigCipher& cipher) = 0;
    virtual void addRemote(const QHostAddress& address) = 0;
    virtual void setPersistTun() = 0;
    virtual void clearPersistTun() = 0;
    virtual void setDirectConnection() = 0;
    virtual void setHttpProxy(const QString& address, const QString& port) = 0;
    virtual void setSocks5Proxy(const QString& address, const QString& port) = 0;
};
