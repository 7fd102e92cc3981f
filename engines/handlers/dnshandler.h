#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class DnsStack;
class OutsideDnsBlokerAbstract;
class VpnInterface;

// Moves the computer's DNS servers through the connection stages of the
// back end's DNS stack: the before-connect servers just before the tunnel
// program starts, the after-connect servers once the tunnel is up, and back
// down again when the tunnel goes down or the program ends. While the
// tunnel is connected it holds the interface's outside-DNS blocker, when
// asked to.
class DnsHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    DnsHandler(QSharedPointer<VpnInterface> vpnInterface, DnsStack& dnsStack, bool blockOutsideDns);
    ~DnsHandler() override;
    DnsHandler(const DnsHandler&) = delete;
    DnsHandler& operator=(const DnsHandler&) = delete;

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;
    void onUp(const PushedOptions& options) override;
    void onDown(const PushedOptions& options) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;

private:
    // The pushed servers that are addresses, in their order.
    static QList<QString> usablePushedDnsServers(const PushedOptions& options);
    void pushAfterConnect(const PushedOptions& options);
    void leaveConnection();
    void unblockOutsideDns();

    QSharedPointer<VpnInterface> m_vpnInterface;
    DnsStack& m_dnsStack;
    QSharedPointer<OutsideDnsBlokerAbstract> m_outsideDnsBlocker;
    bool m_blockOutsideDns;
    // The program the tunnel's start command runs; the blocker lets it
    // through.
    QString m_tunnelProgramPath;
};
