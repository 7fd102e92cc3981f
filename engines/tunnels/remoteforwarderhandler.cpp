/*
 * Answers OpenVPN's server question with the local forwarder's address. The first question takes a
 * lock and starts the forwarder; while the process runs, later ones only renew the server's route.
 * Termination kills the process, aborts the lock and releases the route.
 */
#include "remoteforwarderhandler.h"

#include "engines/openvpn/remote.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

RemoteForwarderHandler::RemoteForwarderHandler(const QString& name, const QString& routeLogPrefix, OsAbstraction& os,
                                               QSharedPointer<VpnInterface> vpnInterface,
                                               QSharedPointer<ConnectionParameters> parameters,
                                               IpPoolList& ipPoolList, VpnFrontend& frontend,
                                               VpnStateTracker& tracker)
    : LocalForwarderHandler(name, routeLogPrefix, Gate::Remote, os, std::move(vpnInterface), std::move(parameters),
                            ipPoolList, frontend, tracker)
{
}

void RemoteForwarderHandler::onRemote(Remote& remote)
{
    if (m_process.state() != QProcess::NotRunning) {
        protectServerRouteAgain();
    } else {
        // The lock is taken before anything can fail, because takeServerFromPools() and
        // startForwarder() report failure by aborting it.
        takeLock(remote.getRemoteLock());
        qDebug() << Q_FUNC_INFO;
        qDebug() << qUtf8Printable(m_routeLogPrefix) << "Protecting route to " << remote.getHost();
        if (takeServerFromPools()) {
            startForwarder();
        }
    }
    // Done on both paths, so a repeated question is also pointed at the forwarder that is already
    // running.
    remote.setHost(LOCALHOST);
    remote.setPort(m_localPort);
    m_vpnInterface->setSecureTunnelPort(secureTunnelPort());
}

void RemoteForwarderHandler::onOpenVpnTerminated()
{
    qDebug() << Q_FUNC_INFO << qUtf8Printable(m_name);
    m_process.kill();
    abortLock();
    m_os.releaseProtectedHostRoute(m_serverAddress);
}
