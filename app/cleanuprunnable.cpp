#include "cleanuprunnable.h"

#include "backend/dnsstack.h"
#include "backend/nullvpnstatetracker.h"
#include "config/backendsettings.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/lanblocker.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/osabstractionfactory.h"

#include <QDebug>

#include <memory>

CleanUpRunnable::CleanUpRunnable()
    : m_server(m_factory)
{
}

int CleanUpRunnable::run()
{
    const std::unique_ptr<OsAbstraction> os(OsAbstractionFactory::create());
    BackendSettings settings;
    os->cleanupTunInterface();
    os->cleanupIpSecInterface();
    os->cleanupWireGuardInterface(settings.getWireGuardInterfaceName());

    DnsStack dnsStack(*os);
    NullVpnStateTracker stateTracker;
    BlackHoleRouteManager blackHoleRouteManager(*os, stateTracker);
    qDebug() << "VpnBackend Command Line: execute option --cleanup";

    // Each stage saved the name servers it replaced: popping them all puts
    // back what the system had before the killed run changed anything.
    const QStringList stages = settings.getDnsStackNames();
    if (!stages.isEmpty()) {
        qDebug() << "Recover DNS state.";
        dnsStack.setStack(stages);
        dnsStack.popAll();
    }

    m_server.cleanUpPreviousInstance();
    os->removeRouteToDNS();
    os->enableIPv6onAllInterfaces();
    blackHoleRouteManager.cleanUpBlackHoleRoutes();
    // A killed run's LAN blocker would otherwise let traffic out only to its
    // server for good. Only our anchor is emptied: whether pf was on before
    // that run is not known, so its enabled flag stays as it is.
    Kalvix().resetFirewallRules(LanBlocker::AnchorName, false);
    return 0;
}
