/*
 * Logs the back-end events and passes their data on to the process-wide holders. Server lists and
 * stealth proxies come in with two messages, the disconnected state and a new configuration, and
 * take the same way from both. The location query follows the tunnel: started at construction and
 * after each termination, aborted when a start-up begins.
 */
#include "daemonvpnfrontend.h"

#include "messaging/advertisementmessage.h"
#include "messaging/disconnectedstate.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "messaging/vpnterminationreport.h"
#include "model/serversitedetailslistsholder.h"
#include "model/stealthproxyinfolistholder.h"
#include "web/whatismylocation.h"

#include <QDebug>

namespace {
const char* yesNo(bool flag)
{
    return flag ? "true" : "false";
}
} // namespace

DaemonVpnFrontend::DaemonVpnFrontend(WhatIsMyLocation& location)
    : m_location(location)
{
    // No event announces the time before the first tunnel, so the first query starts here;
    // vpnTerminated() takes care of the later ones.
    m_location.queryMyLocation();
}

void DaemonVpnFrontend::vpnDisconnectedState(const DisconnectedState& state)
{
    qDebug() << "Daemon::vpndisconnectedState";
    // Both holders are updated on every disconnected state, with no check whether the lists differ
    // from the ones held.
    ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
        state.getServerSiteDetailsLists());
    StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->updateStealthProxyInfoList(
        state.getStealthProxyInfoList());
}

void DaemonVpnFrontend::vpnStartupProgress(const VpnStartupProgress& progress)
{
    qDebug() << "Daemon::vpnStartupProgress - " << progress.getProgressMessageKey();
    // Aborting at the initial state is enough: this class starts no other query until
    // vpnTerminated(). A query left running could be answered through the tunnel and give its far
    // end as the location.
    if (progress.isInitialState()) {
        // The location is the one seen without a tunnel.
        m_location.abort();
    }
}

void DaemonVpnFrontend::vpnStartupResult(const VpnStartupResult&)
{
    qDebug() << "Daemon::vpnStartupResult";
}

// No location query here, as it would go out through the tunnel.
void DaemonVpnFrontend::vpnConnectionState(const ConnectedState&)
{
    qDebug() << "Daemon::vpnConnectionState";
}

void DaemonVpnFrontend::error(const VpnFrontendErrorMessage& message)
{
    qDebug() << "Daemon::error - " << message.getMessage() << " , " << message.getInformativeText();
}

// Only logs; the new location query waits for vpnTerminated().
void DaemonVpnFrontend::fatalError(const VpnFrontendErrorMessage& message)
{
    qDebug() << "Daemon::fatalError - " << message.getMessage() << " , " << message.getInformativeText();
}

void DaemonVpnFrontend::vpnTerminated(const VpnTerminationReport& report)
{
    qDebug() << "Daemon::vpnTerminated" << " - failed to start flag: " << yesNo(report.getFailedToStartFlag())
             << " - password request flag: " << yesNo(report.getPasswordRequestFlag());
    // Runs whatever the two flags say: a start that failed has also had its query aborted at the
    // initial state, so the location must be asked for again.
    m_location.queryMyLocation();
}

void DaemonVpnFrontend::dismissFrontendMessage(unsigned long long id)
{
    qDebug() << "Daemon::dismissFrontendMessage - id " << id;
}

// Nothing here answers the request; it is only noted in the log.
void DaemonVpnFrontend::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    qDebug() << "Daemon::vpnPasswordRequest - authRetry " << request.getAuthRetry();
}

void DaemonVpnFrontend::byteCount(const ByteCount&)
{
    qDebug() << "Daemon::byteCount";
}

void DaemonVpnFrontend::newConfigDownloaded(const NewConfigDownloadedMessage& message)
{
    // The login status is only logged: the lists below are updated for either value.
    qDebug() << "Daemon::newConfigDownloaded - user logged in status " << yesNo(message.isStatus());
    ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->updateServerSiteDetailsLists(
        message.getServerSiteDetailsLists());
    StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->updateStealthProxyInfoList(
        message.getStealthProxyInfoList());
}

void DaemonVpnFrontend::advertisement(const AdvertisementMessage& message)
{
    // Just the banner's text and the announcement's title are logged; nothing is stored.
    qDebug() << "Daemon::advertisement - Banner: " << message.getBanner().getText();
    qDebug() << "Daemon::advertisement - Announcement: " << message.getAnnouncement().getTitle();
}
