/*
 * Gathers what the VPN back end needs, builds it on the server end of a transport and, if asked,
 * runs the event loop. The constructor only stores its arguments; the back end comes into being in
 * runWithoutExec(), which run() calls before it enters the loop.
 */
#include "vpnbackendrunnable.h"

#include "messaging/messagepassingserver.h"
#include "backend/vpnbackendimpl.h"

#include <QCoreApplication>
#include <QDebug>

// The references and the network manager pointer are not owned and must stay valid while this
// object is used; the handler list is shared.
VpnBackendRunnable::VpnBackendRunnable(MessagePassingServer& server, DnsStack& dnsStack, OsAbstraction& os,
                                       QNetworkAccessManager* networkAccessManager, LifeCycleClient& lifeCycleClient,
                                       bool testEnvironment, WebConfigSource& webConfigSource,
                                       WhatIsMyIp& whatIsMyIp, std::function<void()> preferenceFileCheck,
                                       std::function<void()> afterInitialization,
                                       QSharedPointer<HandlerList> handlers, HalvorenAPIClient& apiClient)
    : m_server(server)
    , m_dnsStack(dnsStack)
    , m_os(os)
    , m_networkAccessManager(networkAccessManager)
    , m_lifeCycleClient(lifeCycleClient)
    , m_testEnvironment(testEnvironment)
    , m_webConfigSource(webConfigSource)
    , m_whatIsMyIp(whatIsMyIp)
    , m_preferenceFileCheck(std::move(preferenceFileCheck))
    , m_afterInitialization(std::move(afterInitialization))
    , m_handlers(handlers)
    , m_apiClient(apiClient)
{
}

void VpnBackendRunnable::runWithoutExec()
{
    // The server end owns the back end from here on and destroys it with
    // itself; the back end reports through the server end's front end.
    m_server.addBackend(new VpnBackendImpl(m_os, m_dnsStack, m_server.getFrontend(), m_networkAccessManager,
                                           m_lifeCycleClient, m_testEnvironment, m_webConfigSource, m_whatIsMyIp,
                                           m_handlers, m_preferenceFileCheck, m_afterInitialization, m_apiClient));
}

int VpnBackendRunnable::run()
{
    // Must come before exec(), which returns only once the loop ends.
    runWithoutExec();
    return QCoreApplication::exec();
}

void VpnBackendRunnable::onExitApplication()
{
    // Makes a running exec() return 0, which run() passes on; without a running loop it has no
    // effect.
    QCoreApplication::exit(0);
}
