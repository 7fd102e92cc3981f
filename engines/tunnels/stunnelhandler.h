#pragma once

#include "config/backendsettings.h"
#include "engines/tunnels/remoteforwarderhandler.h"

#include <QString>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// Carries OpenVPN inside TLS: on the first server question it starts
// stunnel as a client proxy listening on 127.0.0.1 and relaying to the
// server's stunnel port, and answers OpenVPN with 127.0.0.1 and that local
// port once stunnel reports its configuration successful. States are
// reported with the real server address; stunnel goes with the tunnel.
class STunnelHandler : public RemoteForwarderHandler
{
    Q_OBJECT

public:
    STunnelHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                   QSharedPointer<ConnectionParameters> parameters, IpPoolList& ipPoolList, VpnFrontend& frontend,
                   VpnStateTracker& tracker, BackendSettings::STunnelVersion version);
    ~STunnelHandler() override;

    static int randomPortBetween10000and20000();

    // What one line of stunnel's output says: any line with a "!" in it
    // is an error, otherwise "Configuration successful" means ready.
    enum class OutputLine { Other, Ready, Error };
    static OutputLine readOutputLine(const QByteArray& line);

public slots:
    void processBuffer(const QByteArray& buffer) override;

protected:
    void startForwarder() override;
    int secureTunnelPort() const override;

private:
    QString m_configPath;
    BackendSettings::STunnelVersion m_version;
};
