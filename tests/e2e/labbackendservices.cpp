/*
 * Makes back ends over one shared set of services and takes them down again in a fixed order.
 * Stopping is asynchronous: the wait watches the back end's current process, and the teardown
 * relies on it between asking for the stop and destroying the back end.
 */
#include "labbackendservices.h"

#include "backend/startedvpnprocess.h"
#include "backend/stoppedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "engines/openvpn/handlerlist.h"
#include "platform/macos/osabstraction.h"

#include <QNetworkAccessManager>
#include <QTest>

const QString LabBackendServices::NOWHERE = QStringLiteral("https://127.0.0.1:1/");

LabBackendServices::LabBackendServices(OsAbstraction& os, QNetworkAccessManager& network)
    : os(os)
    , network(network)
    , dnsStack(os)
    , lifeCycle(&network, "Halvoren", SemVer("1.0.0"), NOWHERE, "salt", QString())
    , webConfig(&network, "Halvoren", SemVer("1.0.0"), NOWHERE + "c.txt")
    , whatIsMyIp(&network, "Halvoren", SemVer("1.0.0"), NOWHERE)
    , api(NOWHERE, &network, "Halvoren", "1.0.0")
{
}

std::unique_ptr<VpnBackendImpl> LabBackendServices::makeBackend(VpnFrontend& frontend,
                                                                QSharedPointer<HandlerList> extraHandlers)
{
    // The default argument is a null pointer, so the back end gets an empty list in its place.
    if (!extraHandlers)
        extraHandlers = QSharedPointer<HandlerList>(new HandlerList);
    return std::make_unique<VpnBackendImpl>(os, dnsStack, frontend, &network, lifeCycle, false, webConfig, whatIsMyIp,
                                            extraHandlers, [] {}, [] {}, api);
}

bool LabBackendServices::waitForStopped(VpnBackendImpl& backend, int timeoutMs)
{
    // qWaitFor processes events between checks, which lets a stop under way proceed in this same
    // thread.
    return QTest::qWaitFor(
        [&backend] { return !backend.currentVpnProcess().dynamicCast<StoppedVpnProcess>().isNull(); }, timeoutMs);
}

void LabBackendServices::release(std::unique_ptr<VpnBackendImpl>& backend)
{
    if (backend && backend->currentVpnProcess().dynamicCast<StartedVpnProcess>()) {
        // A timeout is ignored: the back end is destroyed either way.
        backend->stopVPN();
        (void)waitForStopped(*backend);
    }
    backend.reset();
    // Objects given to deleteLater would otherwise linger until an event loop runs; the null
    // receiver covers all those of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
