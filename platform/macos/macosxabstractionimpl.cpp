#include "platform/macos/macosxabstractionimpl.h"

#include "engines/openvpn/handlerlist.h"
#include "platform/macos/abstractsigtermhandler.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/routingtableipv4.h"
#include "platform/macos/sigtermhandler.h"
#include "platform/macos/systemprograms.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

#include <memory>

MacOSXAbstractionImpl::MacOSXAbstractionImpl()
    : m_sigTermHandler(new AbstractSigTermHandler)
{
    printSystemInfo();
}

MacOSXAbstractionImpl::~MacOSXAbstractionImpl() = default;

bool MacOSXAbstractionImpl::withKalvix(const std::function<void(Kalvix&)>& steps)
{
    try {
        Kalvix kalvix;
        steps(kalvix);
        return true;
    } catch (const KalvixFailed& failure) {
        qDebug() << "Kalvix failed";
        emit errorMessage(failure.toString(), failure.getInfo());
        return false;
    }
}

void MacOSXAbstractionImpl::printSystemInfo()
{
    qDebug() << "Printing System Info";
    printQtSystemInfo();
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createOpenVpnTunInterface()
{
    return {};
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createOpenConnectTunInterface()
{
    return {};
}

void MacOSXAbstractionImpl::cleanupTunInterface()
{
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterface()
{
    return {};
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceForceDynamicIp()
{
    return {};
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceWithCustomKey(QByteArray)
{
    return {};
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceWithCustomConfig(WireGuardConfig)
{
    return {};
}

void MacOSXAbstractionImpl::cleanupWireGuardInterface(QString)
{
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createIpSecInterface()
{
    return {};
}

void MacOSXAbstractionImpl::cleanupIpSecInterface()
{
}

void MacOSXAbstractionImpl::setInterfacesUp(QList<QString>)
{
}

bool MacOSXAbstractionImpl::detectWireGuardDeviceProblem()
{
    return false;
}

void MacOSXAbstractionImpl::tearDownTun()
{
}

void MacOSXAbstractionImpl::setSystemStaticNameServers(const QList<QString>&)
{
}

void MacOSXAbstractionImpl::restoreSystemDHCPNameServer()
{
}

void MacOSXAbstractionImpl::setNameServersToUpInterfaces(const QString&, const QList<QString>&)
{
}

void MacOSXAbstractionImpl::restoreNameServers(const QString&)
{
}

void MacOSXAbstractionImpl::ensureHostRouteIsProtected(const QHostAddress& host)
{
    // The routes and the tool's host-route command are IPv4 only; the tool
    // would refuse any other address, and that refusal is now an error.
    if (host.protocol() != QAbstractSocket::IPv4Protocol) {
        qDebug().noquote() << "No host route for" << host.toString() << "- only IPv4 hosts get one";
        return;
    }
    QHostAddress gateway;
    try {
        qDebug() << "Getting complete Routing Table...";
        const RoutingTableIPv4 table;
        qDebug() << "Routing Table complete";
        Routes4 routes = table.getRoutes();
        routes.retainDefaultRoutes();
        routes.sortByMetric();
        if (!routes.hasDefaultRoute()) {
            qDebug() << "Error while protecting route to host: default route was not found";
            return;
        }
        gateway = routes.getFirstRoute().getGateway();
    } catch (const RoutingTableIPv4Exception& e) {
        emit errorMessage(QStringLiteral("Error protecting host route - default route existence can not be checked."),
                          QStringLiteral("Error: ") + e.toString());
        qDebug().noquote() << QStringLiteral("Error protecting host route - exception while getting the default route: ")
                + e.toString();
        return;
    } catch (const Routes4Exception& e) {
        emit errorMessage(QStringLiteral("Error protecting host route - default route existence can not be checked."),
                          QStringLiteral("Error: ") + e.toString());
        qDebug().noquote() << QStringLiteral("Error protecting host route - exception while getting the default route: ")
                + e.toString();
        return;
    }
    withKalvix([&](Kalvix& kalvix) { kalvix.protectHost(host, gateway); });
}

void MacOSXAbstractionImpl::releaseProtectedHostRoute(const QHostAddress& host)
{
    if (host.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    withKalvix([&](Kalvix& kalvix) { kalvix.releaseHost(host); });
}

QList<QHostAddress> MacOSXAbstractionImpl::getCurrentDNSAddresses()
{
    return {};
}

QList<QHostAddress> MacOSXAbstractionImpl::getCurrentDNSAddressesForInterfaceName(const QString&)
{
    return {};
}

bool MacOSXAbstractionImpl::isIPv6Enabled()
{
    return true;
}

bool MacOSXAbstractionImpl::disableIPv6()
{
    return true;
}

bool MacOSXAbstractionImpl::enableIPv6onAllInterfaces()
{
    return true;
}

bool MacOSXAbstractionImpl::areSelectedInterfacesEnabled(QList<QString>)
{
    return false;
}

bool MacOSXAbstractionImpl::areSelectedInterfacesDisabled(QList<QString>)
{
    return false;
}

bool MacOSXAbstractionImpl::checkDefaultRouteExistence()
{
    try {
        qDebug() << "Getting complete Routing Table...";
        const RoutingTableIPv4 table;
        qDebug() << "Routing Table complete";
        Routes4 routes = table.getRoutes();
        routes.retainDefaultRoutes();
        routes.sortByMetric();
        return routes.hasDefaultRoute();
    } catch (const RoutingTableIPv4Exception& e) {
        emit errorMessage(QStringLiteral("Default route existence can not be checked."),
                          QStringLiteral("Error: ") + e.toString());
        qDebug().noquote() << QStringLiteral("Exception while getting the default route: ") + e.toString();
        // Better to go on as if online than to stop every connection.
        return true;
    }
}

Route4Entry MacOSXAbstractionImpl::getDefaultRoute()
{
    try {
        const RoutingTableIPv4 table;
        Routes4 routes = table.getRoutes();
        if (!routes.hasDefaultRoute())
            return Route4Entry::getInvalidRoute4Entry();
        routes.retainDefaultRoutes();
        routes.sortByMetric();
        try {
            return routes.getFirstRoute();
        } catch (const Routes4Exception&) {
            qDebug() << "Warning: it was not possible to identify the default route!";
            return Route4Entry::getInvalidRoute4Entry();
        }
    } catch (const RoutingTableIPv4Exception& e) {
        qDebug().noquote() << QStringLiteral("Exception while getting the default route: ") + e.toString();
        return Route4Entry::getInvalidRoute4Entry();
    }
}

bool MacOSXAbstractionImpl::supportsAutostart()
{
    return true;
}

void MacOSXAbstractionImpl::enableAutostart()
{
}

void MacOSXAbstractionImpl::disableAutostart()
{
}

bool MacOSXAbstractionImpl::isAutostartEnabled()
{
    return false;
}

void MacOSXAbstractionImpl::setSigTermHandler()
{
    m_sigTermHandler.reset(new SigTermHandler);
}

void MacOSXAbstractionImpl::addHandlers(HandlerList& list)
{
    list.add(m_sigTermHandler);
}

QString MacOSXAbstractionImpl::getRoutingTableManagerProgrammName()
{
    return QStringLiteral("/sbin/route");
}

bool MacOSXAbstractionImpl::checkRoutingTableManageProgrammExecution()
{
    const auto process = std::make_unique<QProcess>();
    process->start(SystemPrograms::path(SystemPrograms::Program::Route), QStringList(), QIODevice::ReadWrite);
    if (!process->waitForFinished(30000))
        return false;
    return process->exitStatus() == QProcess::NormalExit;
}

void MacOSXAbstractionImpl::initializeTunDevice(const QString& name)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.setInterfaceUp(name); });
}

void MacOSXAbstractionImpl::finalizeTunDevice(const QString&)
{
}

void MacOSXAbstractionImpl::addProtectiveSimpleSplittedDefaultRoute()
{
    withKalvix([](Kalvix& kalvix) { kalvix.addSimpleSplittedRoutesToBlackhole(); });
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedDefaultRoute()
{
    withKalvix([](Kalvix& kalvix) { kalvix.removeSimpleSplittedRoutesToBlackhole(); });
}

void MacOSXAbstractionImpl::addProtectiveSimpleSplittedIPV6DefaultRoute()
{
    withKalvix([](Kalvix& kalvix) { kalvix.addSimpleSplittedIPV6RoutesToUnreachable(); });
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedIPV6DefaultRoute()
{
    withKalvix([](Kalvix& kalvix) { kalvix.removeSimpleSplittedIPV6RoutesToUnreachable(); });
}

bool MacOSXAbstractionImpl::checkIfFirewallIsActive()
{
    bool active = false;
    withKalvix([&](Kalvix& kalvix) { active = kalvix.isFirewallActive(); });
    return active;
}

bool MacOSXAbstractionImpl::supportWstunnel()
{
    return true;
}

QString MacOSXAbstractionImpl::getWstunnelProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/wstunnel-7_9_2");
}

void MacOSXAbstractionImpl::add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.add4SplittedRoutesToInterface(interfaceName); });
}

void MacOSXAbstractionImpl::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString&)
{
}

void MacOSXAbstractionImpl::setNameServersToVpn(const QString&, const QList<QString>&)
{
}

void MacOSXAbstractionImpl::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& gateway)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.add4SplittedRoutesToGateway(gateway); });
}

void MacOSXAbstractionImpl::remove4SplittedRoutesFromVPNInterface()
{
    withKalvix([](Kalvix& kalvix) { kalvix.remove4SplittedRoutes(); });
}

void MacOSXAbstractionImpl::add4SplittedIPV6RoutesToVPNInterfaceWithNextHop(const QHostAddress&)
{
}

void MacOSXAbstractionImpl::remove4SplittedIPV6RoutesFromVPNInterface()
{
}

void MacOSXAbstractionImpl::setVPNInterfaceIPV4AddressAndGateway(const QString& interfaceName,
                                                                 const QHostAddress& address,
                                                                 const QHostAddress& netmask,
                                                                 const QHostAddress& gateway)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.setIPv4AddressAndGateway(interfaceName, address, netmask, gateway); });
}

void MacOSXAbstractionImpl::deleteVPNInterfaceIPV4Address(const QString& interfaceName,
                                                          const QHostAddress& address, const QHostAddress&)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.deleteIPv4Address(interfaceName, address); });
}

void MacOSXAbstractionImpl::setVPNInterfaceIPV6Address(const QString& interfaceName, const QHostAddress& address)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.setIPv6Address(interfaceName, address, 128); });
}

void MacOSXAbstractionImpl::deleteVPNInterfaceIPV6Address(const QString& interfaceName,
                                                          const QHostAddress& address)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.deleteIPv6Address(interfaceName, address); });
}

void MacOSXAbstractionImpl::printBundleLs()
{
}
