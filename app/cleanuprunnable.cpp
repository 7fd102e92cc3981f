#include "cleanuprunnable.h"

#include "backend/dnsstack.h"
#include "backend/nullvpnstatetracker.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/lanblocker.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/osabstractionfactory.h"
#include "platform/macos/systemchangerecord.h"

#include <QDebug>
#include <QFile>

#include <cstdio>

#include <memory>
#include <utility>

CleanUpRunnable::CleanUpRunnable()
    : m_server(m_factory)
{
}

int CleanUpRunnable::run()
{
    QString refusal;
    const SystemChangeRecord record = SystemChangeRecord::read(&refusal);
    if (!refusal.isEmpty()) {
        // The killed run's changes (its kill switch's routes among them)
        // stay: the user must hear of it whatever the log handler, and the
        // record stays for them to look at.
        std::fprintf(stderr,
                     "Clean-up not done: the system change record %s was refused (%s). Remove it, or run the "
                     "clean-up as its owner.\n",
                     QFile::encodeName(SystemChangeRecord::filePath()).constData(), refusal.toUtf8().constData());
        std::fflush(stderr);
        m_server.cleanUpPreviousInstance();
        return 1;
    }
    if (record.isEmpty()) {
        qDebug() << "VpnBackend Command Line: execute option --cleanup";
        qDebug() << "No system change of this user to put back: the system stays as it is.";
        m_server.cleanUpPreviousInstance();
        return 0;
    }

    const std::unique_ptr<OsAbstraction> os(OsAbstractionFactory::create());
    os->cleanupTunInterface();
    os->cleanupIpSecInterface();
    for (const QString& name : record.interfaces())
        os->cleanupWireGuardInterface(name);

    DnsStack dnsStack(*os);
    NullVpnStateTracker stateTracker;
    BlackHoleRouteManager blackHoleRouteManager(*os, stateTracker);
    qDebug() << "VpnBackend Command Line: execute option --cleanup";

    // Each stage saved the name servers it replaced: popping them all puts
    // back what the system had before the killed run changed anything.
    const QStringList stages = record.dnsStages();
    if (!stages.isEmpty()) {
        qDebug() << "Recover DNS state.";
        dnsStack.setStack(stages);
        dnsStack.popAll();
    }

    m_server.cleanUpPreviousInstance();

    // The routes to the DNS servers among the host routes this user set.
    QList<QHostAddress> hostRoutes = record.hostRoutes();
    QList<QHostAddress> dnsServers = os->getCurrentDNSAddresses();
    os->filterInvalidDNSAddresses(dnsServers);
    qDebug() << "Removing routes to DNS";
    for (const QHostAddress& server : std::as_const(dnsServers)) {
        if (hostRoutes.removeAll(server) > 0)
            os->releaseProtectedHostRoute(server);
    }

    os->enableIPv6onAllInterfaces();
    blackHoleRouteManager.cleanUpBlackHoleRoutes(record.hasBlackHoles(SystemChangeRecord::BlackHoles::IPv4),
                                                 record.hasBlackHoles(SystemChangeRecord::BlackHoles::IPv6));
    // pf goes off only when the killed run turned it on.
    if (record.hasFirewallAnchor())
        LanBlocker::removeLeftoverRules(record.firewallTurnedOn());
    // The route to the VPN server, and any other host route left.
    for (const QHostAddress& host : std::as_const(hostRoutes))
        os->releaseProtectedHostRoute(host);
    return 0;
}
