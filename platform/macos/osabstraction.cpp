/*
 * Supplies the default behaviour of the operating-system layer, so that an implementation
 * overrides only what its platform supports. Most defaults are inert: capability questions answer
 * false and actions do nothing. The DNS route methods do real work by combining pure virtual
 * steps: they fetch the current servers, filter them, then protect or release a host route for
 * each one left.
 */
#include "platform/macos/osabstraction.h"

#include <QDebug>
#include <QSysInfo>

OsAbstraction::OsAbstraction() = default;

OsAbstraction::~OsAbstraction() = default;

void OsAbstraction::setInterfaceUp(QString name)
{
    // Goes through the virtual list version, so an implementation has to write only that one.
    setInterfacesUp(QList<QString>{name});
}

bool OsAbstraction::detectTunDeviceProblem()
{
    return false;
}

bool OsAbstraction::canReinstallTapDriver()
{
    return false;
}

bool OsAbstraction::reinstallTapDriver()
{
    // Nothing is reinstalled here; canReinstallTapDriver is the question that tells whether the
    // action is supported.
    return true;
}

void OsAbstraction::protectRouteToDNS()
{
    qDebug() << "Protecting routes to DNS";
    for (const QHostAddress& address : validCurrentDNSAddresses())
        ensureHostRouteIsProtected(address);
}

void OsAbstraction::removeRouteToDNS()
{
    // The servers are read again rather than remembered from protectRouteToDNS, so this acts on
    // those current at the time of the call.
    qDebug() << "Removing routes to DNS";
    for (const QHostAddress& address : validCurrentDNSAddresses())
        releaseProtectedHostRoute(address);
}

QList<QHostAddress> OsAbstraction::validCurrentDNSAddresses()
{
    QList<QHostAddress> addresses = getCurrentDNSAddresses();
    // Filters the local copy in place. An empty result is only logged, and the loops of both
    // callers then do nothing.
    filterInvalidDNSAddresses(addresses);
    if (addresses.isEmpty()) {
        qDebug() << "Warning no DNS found.";
    }
    return addresses;
}

bool OsAbstraction::checkAccessibility()
{
    // Without an override no permission stands in the way, so callers may go ahead.
    return true;
}

void OsAbstraction::openAccessibility()
{
}

Route4Entry OsAbstraction::getDefaultRoute()
{
    qDebug() << "Warning: get default route is not supported for your operative system!";
    // Callers get an invalid entry rather than an exception and must check it before using it as a
    // route.
    return Route4Entry::getInvalidRoute4Entry();
}

bool OsAbstraction::supportsDisableDefaultRoutes()
{
    return false;
}

bool OsAbstraction::enableDefaultRoutes()
{
    // True although nothing was changed; supportsDisableDefaultRoutes tells whether switching has
    // any effect.
    return true;
}

bool OsAbstraction::disableDefaultRoutes()
{
    return true;
}

bool OsAbstraction::autostartRequiresSystemSpecificPreconditions()
{
    return false;
}

QString OsAbstraction::autostartPreconditionsConfirmationQuestion()
{
    return QString();
}

void OsAbstraction::executeAutostartPreconditions()
{
}

void OsAbstraction::disableAutostartWithWrongName(QString, QString)
{
}

bool OsAbstraction::isAutostartEnabledWithWrongName(QString, QString)
{
    return false;
}

void OsAbstraction::configureOpenVpnArgs(QList<QString>&)
{
}

void OsAbstraction::setSigTermHandler()
{
}

void OsAbstraction::addHandlers(HandlerList&)
{
}

bool OsAbstraction::checkRoutingTableManageProgrammExecution()
{
    return false;
}

void OsAbstraction::showDockIcon()
{
}

void OsAbstraction::hideDockIcon()
{
}

bool OsAbstraction::canReinstallWireGuard()
{
    return false;
}

bool OsAbstraction::reinstallWireGuard()
{
    return true;
}

bool OsAbstraction::checkIfFirewallIsActive()
{
    return false;
}

bool OsAbstraction::macOSRequiresAdminPasswordEnabled()
{
    return false;
}

void OsAbstraction::setTapDriverName()
{
}

void OsAbstraction::printQtSystemInfo()
{
    qDebug() << "Qt System Info ==>> [init]";
    qDebug() << "Qt System Info ==>> currentCpuArchitecture " << QSysInfo::currentCpuArchitecture();
    qDebug() << "Qt System Info ==>> prettyProductName " << QSysInfo::prettyProductName();
    qDebug() << "Qt System Info ==>> productType " << QSysInfo::productType();
    qDebug() << "Qt System Info ==>> productVersion " << QSysInfo::productVersion();
    qDebug() << "Qt System Info ==>> [end]";
}

void OsAbstraction::filterInvalidDNSAddresses(QList<QHostAddress>& addresses)
{
    addresses.removeIf([this](const QHostAddress& address) { return !isDNSAddressValid(address); });
}

bool OsAbstraction::isDNSAddressValid(const QHostAddress& address)
{
    return !address.isNull() && address.toString() != QLatin1String("0.0.0.0");
}
