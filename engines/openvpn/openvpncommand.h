#pragma once

#include "abstractvpncommand.h"

#include <QFileInfo>
#include <QList>
#include <QString>

class OsAbstraction;

// Starts openvpn through the privileged helper tool: the tool is run with
// the command word "OpenVPN" and a fixed sequence of positional arguments,
// which the handlers of the connection fill in before the start. Built for
// one start; the settings are read once, when it is built.
class OpenVpnCommand : public AbstractVpnCommand
{
public:
    OpenVpnCommand(OsAbstraction& os, const QFileInfo& configFile, int managementPort);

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
    // The same for the log: the tls-crypt and tls-auth items masked.
    QList<QString> getLoggableArguments() const;

    // An IP address or a host name: what a proxy address may be before it
    // goes to the privileged tool. Blanks, control characters and a
    // leading "-" never pass.
    static bool isAcceptableProxyAddress(const QString& address);

private:
    QList<QString> arguments(bool masked) const;
    void setProxy(const QString& protocol, const QString& address, const QString& port);

    OsAbstraction& m_os;
    QFileInfo m_configFile;
    int m_managementPort;
    QList<QString> m_proxyItems;
    QList<QString> m_cipherItems;
    bool m_managementQuery = false;
    bool m_managementUpDown = false;
    bool m_persistTun = false;
    QList<QString> m_remotes;
    QList<QString> m_tlsMinimumVersionItems;
    QString m_openVpnPath;
    bool m_defaultMtu = true;
    int m_mtu = 0;
    bool m_preventIPv6Leak = true;
};
