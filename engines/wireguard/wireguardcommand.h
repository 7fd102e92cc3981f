#pragma once

#include "engines/openvpn/abstractvpncommand.h"

class OsAbstraction;

// The start command the WireGuard controller hands to the handlers, so they
// run as for any tunnel program: there is no program, the handlers'
// arguments go nowhere and starting does nothing.
class WireguardCommand : public AbstractVpnCommand
{
public:
    explicit WireguardCommand(OsAbstraction& os);

    QString getProgram() override;
    void enableManagementUpDown() override;
    // Read at the moment of the call; the OS layer only while the setting
    // asks to prevent leaks.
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

private:
    OsAbstraction& m_os;
};
