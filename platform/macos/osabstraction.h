#pragma once

#include "engines/wireguard/wireguardconfig.h"
#include "platform/macos/route4entry.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class HandlerList;
class VpnInterface;

// The back end's only road to the operating system: network services and
// their DNS servers, routes, interface addresses, VPN interfaces, the
// firewall, accessibility, log-in items and the dock icon. One object, made
// by OsAbstractionFactory::create, is handed by reference to everything
// that needs it. The implementation reports the failures it catches (of the
// helper tool, of networksetup, of reading the routing table) only through
// errorMessage, synchronously inside the failing operation.
class OsAbstraction : public QObject
{
    Q_OBJECT

public:
    OsAbstraction();
    ~OsAbstraction() override;

    virtual void printSystemInfo() = 0;

    virtual QSharedPointer<VpnInterface> createOpenVpnTunInterface() = 0;
    virtual QSharedPointer<VpnInterface> createOpenConnectTunInterface() = 0;
    virtual void cleanupTunInterface() = 0;
    virtual QSharedPointer<VpnInterface> createWireGuardInterface() = 0;
    virtual QSharedPointer<VpnInterface> createWireGuardInterfaceForceDynamicIp() = 0;
    virtual QSharedPointer<VpnInterface> createWireGuardInterfaceWithCustomKey(QByteArray key) = 0;
    virtual QSharedPointer<VpnInterface> createWireGuardInterfaceWithCustomConfig(WireGuardConfig config) = 0;
    virtual void cleanupWireGuardInterface(QString name) = 0;
    virtual QSharedPointer<VpnInterface> createIpSecInterface() = 0;
    virtual void cleanupIpSecInterface() = 0;

    // Enables one network service: setInterfacesUp with that name alone.
    virtual void setInterfaceUp(QString name);
    virtual void setInterfacesUp(QList<QString> names) = 0;
    virtual bool detectTunDeviceProblem();
    virtual bool detectWireGuardDeviceProblem() = 0;
    virtual void tearDownTun() = 0;
    virtual bool canReinstallTapDriver();
    virtual bool reinstallTapDriver();

    virtual void setSystemStaticNameServers(const QList<QString>& servers) = 0;
    virtual void restoreSystemDHCPNameServer() = 0;
    // Saves every service's DNS servers under `key`, then sets `servers`.
    virtual void setNameServersToUpInterfaces(const QString& key, const QList<QString>& servers) = 0;
    virtual void restoreNameServers(const QString& key) = 0;

    // A host route to `host` through the physical default gateway, outside
    // the tunnel.
    virtual void ensureHostRouteIsProtected(const QHostAddress& host) = 0;
    virtual void releaseProtectedHostRoute(const QHostAddress& host) = 0;
    virtual QList<QHostAddress> getCurrentDNSAddresses() = 0;
    virtual QList<QHostAddress> getCurrentDNSAddressesForInterfaceName(const QString& name) = 0;
    // Host routes to every valid current DNS server, in the resolver's order.
    virtual void protectRouteToDNS();
    virtual void removeRouteToDNS();

    virtual bool checkAccessibility();
    virtual void openAccessibility();

    virtual bool isIPv6Enabled() = 0;
    virtual bool disableIPv6() = 0;
    virtual bool enableIPv6onAllInterfaces() = 0;
    virtual bool areSelectedInterfacesEnabled(QList<QString> names) = 0;
    virtual bool areSelectedInterfacesDisabled(QList<QString> names) = 0;

    virtual bool checkDefaultRouteExistence() = 0;
    virtual Route4Entry getDefaultRoute();
    virtual bool supportsDisableDefaultRoutes();
    virtual bool enableDefaultRoutes();
    virtual bool disableDefaultRoutes();

    virtual bool supportsAutostart() = 0;
    virtual bool autostartRequiresSystemSpecificPreconditions();
    virtual QString autostartPreconditionsConfirmationQuestion();
    virtual void executeAutostartPreconditions();
    virtual void enableAutostart() = 0;
    virtual void disableAutostart() = 0;
    virtual bool isAutostartEnabled() = 0;
    // Kept with their defaults: nothing overrides or calls them.
    virtual void disableAutostartWithWrongName(QString first, QString second);
    virtual bool isAutostartEnabledWithWrongName(QString first, QString second);
    virtual void configureOpenVpnArgs(QList<QString>& arguments);

    virtual void setSigTermHandler();
    virtual void addHandlers(HandlerList& list);

    virtual QString getRoutingTableManagerProgrammName() = 0;
    virtual bool checkRoutingTableManageProgrammExecution();
    virtual void initializeTunDevice(const QString& name) = 0;
    virtual void finalizeTunDevice(const QString& name) = 0;

    // Kill switch: black-hole routes over all of IPv4, unreachable routes
    // over all of IPv6.
    virtual void addProtectiveSimpleSplittedDefaultRoute() = 0;
    virtual void removeProtectiveSimpleSplittedDefaultRoute() = 0;
    virtual void addProtectiveSimpleSplittedIPV6DefaultRoute() = 0;
    virtual void removeProtectiveSimpleSplittedIPV6DefaultRoute() = 0;

    virtual void showDockIcon();
    virtual void hideDockIcon();
    virtual bool canReinstallWireGuard();
    virtual bool reinstallWireGuard();
    virtual bool checkIfFirewallIsActive();
    virtual bool macOSRequiresAdminPasswordEnabled();
    virtual void setTapDriverName();
    virtual bool supportWstunnel() = 0;
    virtual QString getWstunnelProgramPath() = 0;

    // Writes the Qt system information block to the log.
    void printQtSystemInfo();
    // Removes null addresses and 0.0.0.0, keeping the order of the others.
    void filterInvalidDNSAddresses(QList<QHostAddress>& addresses);
    bool isDNSAddressValid(const QHostAddress& address);

private:
    // The current DNS servers less the invalid ones; logs when none is left.
    QList<QHostAddress> validCurrentDNSAddresses();

signals:
    void errorMessage(QString message, QString info);
};
