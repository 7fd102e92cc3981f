/*
 * Turns requests about tunnels, routes, DNS servers and log-in items into macOS steps. A change
 * hands its steps as a lambda to withKalvix, undone or withDnsSteps, which turn a thrown failure
 * of the helper tool (or, for DNS, of networksetup) into a false result. Changes that must survive
 * a killed run follow one order: note in SystemChangeRecord, change, undo, and drop the note only
 * after the undo has succeeded. The object itself holds nothing but the signal handler, so answers
 * about routes and DNS come from the system at the time of the call.
 */
#include "platform/macos/macosxabstractionimpl.h"

#include "engines/openvpn/handlerlist.h"
#include "engines/wireguard/macosxwireguardimpl.h"
#include "engines/wireguard/macosxwireguardinterface.h"
#include "engines/wireguard/macosxwireguardinterfacewithcustomconfig.h"
#include "engines/wireguard/wireguardexception.h"
#include "platform/macos/abstractsigtermhandler.h"
#include "platform/macos/adapterlist.h"
#include "platform/macos/dockiconmanager.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/loginitems.h"
#include "platform/macos/macosxaccessibilityhelper.h"
#include "platform/macos/macosxtuninterface.h"
#include "platform/macos/networksetup.h"
#include "platform/macos/nullvpninterface.h"
#include "platform/macos/resolvconf.h"
#include "platform/macos/routingtableipv4.h"
#include "platform/macos/sigtermhandler.h"
#include "platform/macos/systemchangerecord.h"
#include "platform/macos/systemprofiler.h"
#include "platform/macos/systemprograms.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <memory>

#include <net/if.h>

// The plain AbstractSigTermHandler fills the pointer from the start, so addHandlers has an object
// to pass on even when setSigTermHandler was not called.
MacOSXAbstractionImpl::MacOSXAbstractionImpl()
    : m_sigTermHandler(new AbstractSigTermHandler)
{
    // Called from a constructor, this virtual call runs this class's version even when the object
    // being built is of a derived class.
    printSystemInfo();
}

MacOSXAbstractionImpl::~MacOSXAbstractionImpl() = default;

namespace {

// Runs a program of the system without root and returns its standard
// output; a program that does not start gives nothing.
QByteArray outputOf(SystemPrograms::Program program, const QStringList& arguments)
{
    // The wait's result is not looked at: after 30 s the output that has arrived so far is
    // returned, and the QProcess destructor then kills a program that is still running. Callers
    // must therefore cope with empty or cut-off output.
    const QString path = SystemPrograms::path(program);
    qDebug().noquote() << "Invoking" << path << arguments;
    const auto process = std::make_unique<QProcess>();
    process->start(path, arguments, QIODevice::ReadWrite);
    process->waitForFinished(30000);
    return process->readAllStandardOutput();
}

} // namespace

// The tool object is built inside the try block, so a failure to set it up is handled like a
// failed step. The first failure leaves the lambda at once: steps already done stay done, later
// ones are not run. Exceptions of other types pass through to the caller.
bool MacOSXAbstractionImpl::withKalvix(const std::function<void(Kalvix&)>& steps, const QString& deviceMayBeGone)
{
    try {
        Kalvix kalvix;
        steps(kalvix);
        return true;
    } catch (const KalvixFailed& failure) {
        qDebug() << "Kalvix failed";
        // if_nametoindex gives 0 when no interface has that name. With "utun5" named and already
        // gone, the failure is logged and false returned without a signal; if utun5 still exists,
        // or the name is empty, the user gets the error. The look-up happens after the failure, so
        // a device that vanished during the steps counts as gone.
        if (!deviceMayBeGone.isEmpty() && ::if_nametoindex(QFile::encodeName(deviceMayBeGone).constData()) == 0) {
            qDebug().noquote() << QStringLiteral("The VPN device %1 is gone, the failed step is not reported: %2 %3")
                                      .arg(deviceMayBeGone, failure.toString(), failure.getInfo());
            return false;
        }
        emit errorMessage(failure.toString(), failure.getInfo());
        return false;
    }
}

bool MacOSXAbstractionImpl::undone(const std::function<void(Kalvix&)>& steps)
{
    // Starts as true so that a thrown failure, which skips the assignment below, also counts as
    // not undone. Only steps that ran to the end with no refusal make the result true.
    bool refused = true;
    withKalvix([&](Kalvix& kalvix) {
        steps(kalvix);
        // Must be asked inside the lambda, because the Kalvix object is destroyed when withKalvix
        // returns.
        refused = kalvix.refusedAny();
    });
    return !refused;
}

// Unlike withKalvix this makes no tool object, since the AdapterList used by the steps does its
// own work. Both kinds of failure end in the same false result, which restoreNameServers uses to
// decide whether its note may go.
bool MacOSXAbstractionImpl::withDnsSteps(const std::function<void()>& steps)
{
    try {
        steps();
        return true;
    } catch (const NetworkSetupFailed& failure) {
        qDebug() << "NetworkSetup failed";
        emit errorMessage(failure.toString(), failure.getInfo());
    } catch (const KalvixFailed& failure) {
        qDebug() << "Kalvix failed";
        emit errorMessage(failure.toString(), failure.getInfo());
    }
    return false;
}

void MacOSXAbstractionImpl::printSystemInfo()
{
    qDebug() << "Printing System Info";
    printQtSystemInfo();
    // A failed profiler run goes to the log only, with no errorMessage: the information is for
    // diagnosis, and during construction nothing can be connected to the signal yet.
    try {
        SystemProfiler(SystemProfiler::Mini,
                       {QStringLiteral("SPHardwareDataType"), QStringLiteral("SPSoftwareDataType"),
                        QStringLiteral("SPNetworkDataType")})
            .execute();
    } catch (const SystemProfilerFailed& failure) {
        qDebug().noquote() << QStringLiteral("SystemProfiler failed - Error: ") + failure.toString()
                + QStringLiteral(" - Info: ") + failure.getInfo();
    }
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createOpenVpnTunInterface()
{
    // The interface keeps a reference to this object, which must therefore outlive it.
    return QSharedPointer<VpnInterface>(new MacOSXTunInterface(*this));
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createOpenConnectTunInterface()
{
    return QSharedPointer<VpnInterface>(new MacOSXTunInterface(*this));
}

void MacOSXAbstractionImpl::cleanupTunInterface()
{
}

// What a WireGuard factory gives when the interface cannot be made.
QSharedPointer<VpnInterface> MacOSXAbstractionImpl::noWireGuardInterface()
{
    qCritical() << "WireGuard interface could not be created";
    // A real object instead of a null pointer, so callers of the factories can use the result
    // without a null check.
    return QSharedPointer<VpnInterface>(new NullVpnInterface);
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterface()
{
    try {
        return MacOSXWireGuardInterface::createInterface(*this);
    } catch (const WireGuardException&) {
        return noWireGuardInterface();
    }
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceForceDynamicIp()
{
    try {
        return MacOSXWireGuardInterface::createInterfaceForceDynamicIp(*this);
    } catch (const WireGuardException&) {
        return noWireGuardInterface();
    }
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceWithCustomKey(QByteArray key)
{
    try {
        return MacOSXWireGuardInterface::createInterfaceWithCustomKey(*this, key);
    } catch (const WireGuardException&) {
        return noWireGuardInterface();
    }
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createWireGuardInterfaceWithCustomConfig(WireGuardConfig config)
{
    try {
        // This factory constructs its interface directly, so the exception comes out of the
        // constructor; no half-made object is left and the null interface takes its place.
        return QSharedPointer<VpnInterface>(new MacOSXWireGuardInterfaceWithCustomConfig(*this, config));
    } catch (const WireGuardException&) {
        return noWireGuardInterface();
    }
}

void MacOSXAbstractionImpl::cleanupWireGuardInterface(QString name)
{
    try {
        // A failed removal is reported by the utility itself.
        MacOSXWireGuardImpl().removeWireGuardInterface(name);
    } catch (const MacOSXWireGuardNotFound&) {
        qWarning() << "WireGuard: wireguard command not found - nothing to clean up";
    }
}

QSharedPointer<VpnInterface> MacOSXAbstractionImpl::createIpSecInterface()
{
    // There is no IPsec tunnel on this platform, so the caller gets the null interface and
    // cleanupIpSecInterface has nothing to remove.
    return QSharedPointer<VpnInterface>(new NullVpnInterface);
}

void MacOSXAbstractionImpl::cleanupIpSecInterface()
{
}

void MacOSXAbstractionImpl::setInterfacesUp(QList<QString> names)
{
    // One tool object serves the whole list, and the first failure ends it: if the second of three
    // names fails, the first stays up and the third is not tried.
    withKalvix([&](Kalvix& kalvix) {
        for (const QString& name : names)
            kalvix.setInterfaceState(name, QStringLiteral("up"));
    });
}

bool MacOSXAbstractionImpl::detectWireGuardDeviceProblem()
{
    return false;
}

void MacOSXAbstractionImpl::tearDownTun()
{
}

void MacOSXAbstractionImpl::setSystemStaticNameServers(const QList<QString>& servers)
{
    // An empty list leaves the present servers as they are. Removing them is the job of
    // restoreSystemDHCPNameServer. Neither method saves the earlier servers or makes a note, so
    // there is no key to restore from here.
    if (servers.isEmpty())
        return;
    withDnsSteps([&] { AdapterList().setNameServers(servers); });
}

void MacOSXAbstractionImpl::restoreSystemDHCPNameServer()
{
    withDnsSteps([] { AdapterList().removeNameServers(); });
}

// Does the same work as setNameServersToVpn; only the log line differs. In both cases the servers
// are set through AdapterList, and the key decides which saved set restoreNameServers brings back.
void MacOSXAbstractionImpl::setNameServersToUpInterfaces(const QString& key, const QList<QString>& servers)
{
    qDebug() << "Setting name servers to up interfaces";
    setNameServers(key, servers);
}

void MacOSXAbstractionImpl::setNameServersToVpn(const QString& key, const QList<QString>& servers)
{
    qDebug() << "Setting name servers to vpn interface";
    setNameServers(key, servers);
}

void MacOSXAbstractionImpl::setNameServers(const QString& key, const QList<QString>& servers)
{
    withDnsSteps([&] {
        // One AdapterList serves both steps. The save must come first, or it would store the new
        // servers as the ones to restore; if it throws, neither the note nor the change is made.
        const AdapterList adapters;
        adapters.saveNameServers(key);
        // Once there is something to restore under the key.
        SystemChangeRecord::noteDnsStage(key);
        // With no servers the save and the note have still happened, so a later restoreNameServers
        // with this key works the same way in both cases.
        if (!servers.isEmpty())
            adapters.setNameServers(servers);
    });
}

void MacOSXAbstractionImpl::restoreNameServers(const QString& key)
{
    // When the restore fails the note stays, so the clean-up run can still find this stage.
    if (withDnsSteps([&] { AdapterList().restoreNameServers(key); }))
        SystemChangeRecord::dropDnsStage(key);
}

void MacOSXAbstractionImpl::ensureHostRouteIsProtected(const QHostAddress& host)
{
    // The routes and the tool's host-route command are IPv4 only; the tool
    // would refuse any other address, and that refusal is now an error.
    if (host.protocol() != QAbstractSocket::IPv4Protocol) {
        qDebug().noquote() << "No host route for" << host.toString() << "- only IPv4 hosts get one";
        return;
    }
    // The gateway is looked up before anything is noted or changed, so each early return below
    // leaves both the record and the routing table untouched.
    QHostAddress gateway;
    try {
        qDebug() << "Getting complete Routing Table...";
        const RoutingTableIPv4 table;
        qDebug() << "Routing Table complete";
        Routes4 routes = table.getRoutes();
        // Other routes are dropped and the rest sorted before the first is taken, which makes the
        // first entry the preferred default route. Taking it from the unfiltered table could send
        // the host through the gateway of an unrelated network.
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
    // Noted before the route is made, so that a run killed between the two lines still leaves a
    // trace. The note also stays when protectHost fails; releaseProtectedHostRoute drops it later.
    SystemChangeRecord::noteHostRoute(host);
    withKalvix([&](Kalvix& kalvix) { kalvix.protectHost(host, gateway); });
}

void MacOSXAbstractionImpl::releaseProtectedHostRoute(const QHostAddress& host)
{
    // The same test as in ensureHostRouteIsProtected: other addresses got neither a route nor a
    // note, so there is nothing to release.
    if (host.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    // A refused or failed release keeps the note, because the route may still be there.
    if (undone([&](Kalvix& kalvix) { kalvix.releaseHost(host); }))
        SystemChangeRecord::dropHostRoute(host);
}

QList<QHostAddress> MacOSXAbstractionImpl::getCurrentDNSAddresses()
{
    return ResolvConf().getCurrentDNSAddresses();
}

QList<QHostAddress> MacOSXAbstractionImpl::getCurrentDNSAddressesForInterfaceName(const QString& name)
{
    return ResolvConf().getCurrentDNSAddressesForInterfaceName(name);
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

// Stops at the first interface in the other state; an empty list gives true. When the state cannot
// be read the answer is also true, whichever state was asked for, so after a failure
// areSelectedInterfacesEnabled and areSelectedInterfacesDisabled both say yes. The errors are
// reported separately through errorMessage.
bool MacOSXAbstractionImpl::interfacesAllAre(const QList<QString>& names, bool enabled)
{
    try {
        Kalvix kalvix;
        for (const QString& name : names) {
            if (kalvix.isInterfaceEnabled(name) != enabled)
                return false;
        }
        return true;
    } catch (const KalvixFailed& failure) {
        qDebug() << "Kalvix failed";
        emit errorMessage(failure.toString(), failure.getInfo());
        emit errorMessage(QStringLiteral("Network Interfaces state can not be checked."), QString());
        return true;
    }
}

bool MacOSXAbstractionImpl::areSelectedInterfacesEnabled(QList<QString> names)
{
    return interfacesAllAre(names, true);
}

bool MacOSXAbstractionImpl::areSelectedInterfacesDisabled(QList<QString> names)
{
    return interfacesAllAre(names, false);
}

// True does not promise a usable route: when the table cannot be read this says true, while
// getDefaultRoute gives the invalid entry. Callers of the latter must check what they get.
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

// Failures here are only logged, with no errorMessage, and each way of not finding a route ends in
// the same invalid entry.
Route4Entry MacOSXAbstractionImpl::getDefaultRoute()
{
    try {
        const RoutingTableIPv4 table;
        Routes4 routes = table.getRoutes();
        // Asked before filtering and sorting, so a table without a default route takes the short
        // way out and getFirstRoute is not tried on an empty list.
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

// For an executable in /Applications/Demo.app/Contents/MacOS the path becomes
// /Applications/Demo.app/Contents/MacOS/../../, which is Demo.app itself. The item is filed under
// the application name, and disableAutostart and isAutostartEnabled look for that same name, so
// the three must keep using one value.
void MacOSXAbstractionImpl::enableAutostart()
{
    // The bundle: two levels above the executable's directory, unresolved.
    LoginItems().add(QCoreApplication::applicationName(),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/../../"));
}

void MacOSXAbstractionImpl::disableAutostart()
{
    LoginItems().remove(QCoreApplication::applicationName());
}

bool MacOSXAbstractionImpl::isAutostartEnabled()
{
    // The names arrive as one text, so this is a case-sensitive search within it. Empty text, as
    // when nothing is listed, gives false for a named application.
    return LoginItems().names().contains(QCoreApplication::applicationName());
}

// Reads the system.preferences right as a property list, then has PlistBuddy print its "shared"
// entry. The answer is true only when the word false is found in that output, so a tool that does
// not start, or a temporary file that cannot be opened, gives false.
bool MacOSXAbstractionImpl::macOSRequiresAdminPasswordEnabled()
{
    const QByteArray right = outputOf(SystemPrograms::Program::Security,
                                      {QStringLiteral("authorizationdb"), QStringLiteral("read"),
                                       QStringLiteral("system.preferences")});
    // PlistBuddy is given a file name, so the property list goes through a temporary file. The
    // object must live until PlistBuddy has finished, because its destructor deletes the file.
    QTemporaryFile file;
    if (!file.open())
        return false;
    file.write(right);
    // Closing writes out what is still buffered, so PlistBuddy sees the full text; the file stays
    // on disk under its name.
    file.close();
    const QString shared = QString::fromUtf8(outputOf(
        SystemPrograms::Program::PlistBuddy,
        {QStringLiteral("-c"), QStringLiteral("Print :shared"), file.fileName().trimmed()}));
    // Not shared: changing system settings asks for an administrator.
    return shared.contains(QLatin1String("false"));
}

void MacOSXAbstractionImpl::showDockIcon()
{
    // A result other than 0 is only logged: the icon is cosmetic and callers are not told.
    const int result = DockIconManager().showDockIcon();
    if (result != 0)
        qDebug().noquote() << QStringLiteral("Warning: DockIconManager.showDockIcon() result = ")
                + QString::number(result);
}

void MacOSXAbstractionImpl::hideDockIcon()
{
    const int result = DockIconManager().hideDockIcon();
    if (result != 0)
        qDebug().noquote() << QStringLiteral("Warning: DockIconManager.hideDockIcon() result = ")
                + QString::number(result);
}

bool MacOSXAbstractionImpl::checkAccessibility()
{
    return MacOSXAccessibilityHelper().checkAccessibility();
}

void MacOSXAbstractionImpl::openAccessibility()
{
    MacOSXAccessibilityHelper().openAccessibility();
}

void MacOSXAbstractionImpl::setSigTermHandler()
{
    // Replaces the inactive handler made by the constructor. Call this before addHandlers, which
    // passes on whichever handler is held at that moment.
    m_sigTermHandler.reset(new SigTermHandler);
}

void MacOSXAbstractionImpl::addHandlers(HandlerList& list)
{
    list.add(m_sigTermHandler);
}

QString MacOSXAbstractionImpl::getRoutingTableManagerProgrammName()
{
    // A fixed text, whereas the check below takes its path from SystemPrograms; a change to one
    // does not reach the other.
    return QStringLiteral("/sbin/route");
}

// Runs the route program without arguments just to see that it can run. False means it did not
// start, was still running after 30 s or crashed. The exit code is ignored, because being called
// without a command may well count as a usage error.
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
    // The note goes first and stays even if adding fails, since some of the routes may already be
    // in place by then.
    SystemChangeRecord::noteBlackHoles(SystemChangeRecord::BlackHoles::IPv4);
    withKalvix([](Kalvix& kalvix) { kalvix.addSimpleSplittedRoutesToBlackhole(); });
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedDefaultRoute()
{
    // The note is dropped only if no step failed or was refused; otherwise the clean-up run still
    // has routes to look for.
    if (undone([](Kalvix& kalvix) { kalvix.removeSimpleSplittedRoutesToBlackhole(); }))
        SystemChangeRecord::dropBlackHoles(SystemChangeRecord::BlackHoles::IPv4);
}

void MacOSXAbstractionImpl::addProtectiveSimpleSplittedIPV6DefaultRoute()
{
    // IPv4 and IPv6 are noted separately, so undoing one family leaves the note of the other
    // alone.
    SystemChangeRecord::noteBlackHoles(SystemChangeRecord::BlackHoles::IPv6);
    withKalvix([](Kalvix& kalvix) { kalvix.addSimpleSplittedIPV6RoutesToUnreachable(); });
}

void MacOSXAbstractionImpl::removeProtectiveSimpleSplittedIPV6DefaultRoute()
{
    if (undone([](Kalvix& kalvix) { kalvix.removeSimpleSplittedIPV6RoutesToUnreachable(); }))
        SystemChangeRecord::dropBlackHoles(SystemChangeRecord::BlackHoles::IPv6);
}

bool MacOSXAbstractionImpl::checkIfFirewallIsActive()
{
    // Stays false when the tool fails, so false can also mean that the state could not be read;
    // the error has then been reported.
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
    // From Contents/MacOS in the bundle this leads to Contents/Helpers, so the program must be
    // shipped there.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/wstunnel-7_9_2");
}

void MacOSXAbstractionImpl::add4SplittedRoutesToVPNInterfaceThroughInterface(QString& interfaceName)
{
    withKalvix([&](Kalvix& kalvix) { kalvix.add4SplittedRoutesToInterface(interfaceName); });
}

void MacOSXAbstractionImpl::add4SplittedIPV6RoutesToVPNInterfaceThroughInterface(QString&)
{
}

void MacOSXAbstractionImpl::add4SplittedRoutesToVPNInterfaceWithNextHop(const QHostAddress& gateway,
                                                                        const QString& deviceMayBeGone)
{
    // Passing the device name keeps a tunnel that goes down during this step from raising an
    // error; without a name, failures are reported as usual.
    withKalvix([&](Kalvix& kalvix) { kalvix.add4SplittedRoutesToGateway(gateway); }, deviceMayBeGone);
}

void MacOSXAbstractionImpl::remove4SplittedRoutesFromVPNInterface(const QString& deviceMayBeGone)
{
    // No change record is kept for these routes, so the result is not used and undone is not
    // needed.
    withKalvix([](Kalvix& kalvix) { kalvix.remove4SplittedRoutes(); }, deviceMayBeGone);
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
    // 128 is the full length of an IPv6 address, so the interface gets this one address and no
    // wider network with it.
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
