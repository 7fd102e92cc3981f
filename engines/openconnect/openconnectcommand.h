#pragma once

#include "engines/openvpn/abstractvpncommand.h"
#include "model/serversiteproperties.h"

#include <QList>
#include <QString>

class OsAbstraction;

// Starts openconnect through the privileged helper tool: the tool is run
// with the command word "OpenConnect" and eight positional arguments, checks
// its caller and the two paths, and becomes openconnect. A plain value made
// for one start; handlers may put an address in place of the host.
class OpenConnectCommand : public AbstractVpnCommand
{
public:
    static constexpr int RECONNECT_TIMEOUT_SECONDS = 172800;

    OpenConnectCommand(OsAbstraction& os, const QString& host, int port, ServerSiteProperties::Protocol protocol,
                       int cmdFdPort, int cmdFdWritePort, int reconnectTimeout);

    QString getProgram() override;
    void enableManagementUpDown() override;
    bool isIPv6DisableNeeded() override;
    void start(QProcess& process) override;
    void enableManagementQuery() override;
    void setCipher(const BackendOpenVPNConfigCipher& cipher) override;
    void addRemote(const QHostAddress& address) override;
    void setPersistTun() override;
    void clearPersistTun() override;
    void setDirectConnection() override;
    void setHttpProxy(const QString& address, const QString& port) override;
    void setSocks5Proxy(const QString& address, const QString& port) override;

    // The tool's argument list, item by item, the command word first.
    QList<QString> getArguments() const;
    QString getHost() const { return m_host; }

private:
    OsAbstraction& m_os;
    QString m_host;
    int m_port;
    ServerSiteProperties::Protocol m_protocol;
    int m_cmdFdPort;
    int m_cmdFdWritePort;
    int m_reconnectTimeout;
};
