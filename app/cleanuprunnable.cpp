#include "cleanuprunnable.h"

#include "backend/vpnstatetracker.h"
#include "config/backendsettings.h"
#include "platform/macos/blackholeroutemanager.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/osabstractionfactory.h"

#include <QDebug>

#include <memory>

namespace {
// Placeholder until the back-end core lands with its own.
class PlaceholderStateTracker : public VpnStateTracker
{
public:
    void updateState(const QString&, const QString&, const QString&, const QString&) override {}
    void tlsCipherChanged(bool, const QString&, const QString&) override {}
    void clearDetectedPublicIp() override {}
    void sendStartupProgress(const VpnStartupProgress&) override {}
    void dtlsCipherChanged(const QString&, const QString&) override {}
    void onVpnProcessTerminated() override {}
};
} // namespace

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

    PlaceholderStateTracker stateTracker;
    BlackHoleRouteManager blackHoleRouteManager(*os, stateTracker);
    qDebug() << "VpnBackend Command Line: execute option --cleanup";

    m_server.cleanUpPreviousInstance();
    os->removeRouteToDNS();
    os->enableIPv6onAllInterfaces();
    blackHoleRouteManager.cleanUpBlackHoleRoutes();
    return 0;
}
