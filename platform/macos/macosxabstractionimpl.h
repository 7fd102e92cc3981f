#pragma once

#include "platform/macos/osabstraction.h"

#include <functional>

class AbstractSigTermHandler;
class Kalvix;

// The macOS implementation of the operating-system layer. Every change runs
// the helper tool once per step; every question about routes reads a fresh
// snapshot of the kernel's table, every question about DNS servers the
// network services (networksetup) or the resolver file. A failure of the
// helper tool or of networksetup is caught by the operation that ran the
// step: it logs "Kalvix failed" or "NetworkSetup failed", emits
// errorMessage and returns its neutral result, skipping the steps that
// would follow.
//
// What a killed run would leave behind (black-hole routes, host routes, the
// DNS servers of a stage) is noted in the system change record before the
// change and dropped once it is undone, for the clean-up run.
//
// A WireGuard factory that cannot make its interface (no wireguard-go or
// wg, no key, the helper tool failing) logs it and gives the null interface.
class MacOSXAbstractionImpl : public OsAbstraction
{
    Q_OBJECT

public:
    MacOSXAbstractionImpl();
    ~MacOSXAbstractionImpl() override;

    void printSystemInfo() override;

    QSharedPointer<VpnInterface> createOpenVpnTunInterface() override;
    QSharedPointer<VpnInterface> createOpenConnectTunInterface() override;
    void cleanupTunInterface() override;
    QSharedPointer<VpnInterface> createWireGuardInterface() override;
    QSharedPointer<VpnInterface> createWireGuardInterfaceForceDynamicIp() override;
    QSharedPointer<VpnInterface> createWireGuardInterfaceWithCustomKey(QByteArray key) override;
    QSharedPointer<VpnInterface> createWireGuardInterfaceWithCustomConfig(WireGuardConfig config) override;
    void cleanupWireGuardInterface(QString name) override;
    QSharedPointer<VpnInterface> createIpSecInterface() override;
    void cleanupIpSecInterface() override;

    void setInterfacesUp(QList<QString> names) override;
    bool detectWireGuardDeviceProblem() override;
    void tearDownTun() override;

    void setSystemStaticNameServers(const QList<QString>& servers) override;
    void restoreSystemDHCPNameServer() override;
    void setNameServersToUpInterfaces(const QString& key, const QList<QString>& servers) override;
    void restoreNameServers(const QString& key) override;

    void ensureHostRouteIsProtected(const QHostAddress& host) override;
    void releaseProtectedHostRoute(const QHostAddress& host) override;
    QList<QHostAddress> getCurrentDNSAddresses() override;
    QList<QHostAddress> getCurrentDNSAddressesForInterfaceName(const QString& name) override;

    bool isIPv6Enabled() override;
    bool disableIPv6() override;
    bool enableIPv6onAllInterfaces() override;
    bool areSelectedInterfacesEnabled(QList<QString> names) override;
    bool areSelectedInterfacesDisabled(QList<QString> names) override;

    // Whether an IPv4 default route exists; a table that cannot be read
    // counts as having one.
    bool checkDefaultRouteExistence() override;
    // The preferred IPv4 default route (an unscoped one before those bound
    // to an interface), or the invalid route.
    Route4Entry getDefaultRoute() override;

    bool supportsAutostart() override;
    void enableAutostart() override;
    void disableAutostart() override;
    bool isAutostartEnabled() override;

    void setSigTermHandler() override;
    void addHandlers(HandlerList& list) override;

    QString getRoutingTableManagerProgrammName() override;
    bool checkRoutingTableManageProgrammExecution() override;
    void initializeTunDevice(const QString& name) override;
    void finalizeTunDevice(const QString& name) override;

    void addProtectiveSimpleSplittedDefaultRoute() override;
    void removeProtectiveSimpleSplittedDefaultRoute() override;
    void addProtectiveSimpleSplittedIPV6DefaultRoute() override;
    void removeProtectiveSimpleSplittedIPV6DefaultRoute() override;

    bool checkIfFirewallIsActive() override;
    bool macOSRequiresAdminPasswordEnabled() override;
    void showDockIcon() override;
    void hideDockIcon() override;
    bool checkAccessibility() override;
    void openAccessibility() override;
    bool supportWstunnel() override;
    QString getWstunnelProgramPath() override;

    // Called by the VPN interfaces through the virtual table.
    virtual void add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName);
    virtual void add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString& interfaceName);

    // For the VPN interface classes, which hold a reference to this object.
    void setNameServersToVpn(const QString& key, const QList<QString>& servers);
    // With `deviceMayBeGone` named, a failure while that device no longer
    // exists is logged and not reported (the tunnel is going down).
    void add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& gateway,
                                                     const QString& deviceMayBeGone = QString());
    void remove4SplittedRoutesFromVPNInterface(const QString& deviceMayBeGone = QString());
    void add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress& gateway);
    void remove4SplittedIPV6RoutesFromVPNInterface();
    void setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                              const QHostAddress& netmask, const QHostAddress& gateway);
    void deleteVPNInterfaceIPV4Address(const QString& interfaceName, const QHostAddress& address,
                                       const QHostAddress& unused);
    void setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address);
    void deleteVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address);
    void printBundleLs();

private:
    // Runs helper-tool steps under the failure convention; false when one
    // failed (it has then been logged and reported). A failure while
    // `deviceMayBeGone` names a device that no longer exists is only
    // logged: that device's going explains it.
    bool withKalvix(const std::function<void(Kalvix&)>& steps, const QString& deviceMayBeGone = QString());
    // The same for steps that undo a change: true only when the tool
    // refused none of them either, so the change is gone.
    bool undone(const std::function<void(Kalvix&)>& steps);
    // The same for DNS steps, which may also fail in networksetup.
    bool withDnsSteps(const std::function<void()>& steps);
    // Saves every service's servers under `key`, then sets `servers` unless
    // there are none.
    void setNameServers(const QString& key, const QList<QString>& servers);
    bool interfacesAllAre(const QList<QString>& names, bool enabled);
    QSharedPointer<VpnInterface> noWireGuardInterface();

    QSharedPointer<AbstractSigTermHandler> m_sigTermHandler;
};
