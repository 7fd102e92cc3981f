#include "vpnbackendrunnable.h"

#include "messaging/messagepassingserver.h"
#include "messaging/nullvpnbackend.h"
#include "platform/macos/osabstraction.h"

#include <QCoreApplication>
#include <QDebug>

VpnBackendRunnable::VpnBackendRunnable(MessagePassingServer& server, OsAbstraction& os,
                                       QNetworkAccessManager* networkAccessManager, LifeCycleClient& lifeCycleClient,
                                       bool testEnvironment, WebConfigSource& webConfigSource,
                                       WhatIsMyIp& whatIsMyIp, std::function<void()> preferenceFileCheck,
                                       std::function<void()> afterInitialization,
                                       QSharedPointer<HandlerList> handlers, HalvorenAPIClient& apiClient)
    : m_server(server)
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
    // Placeholder until the back-end core lands: what the back end does
    // while it is built (the preference check, the fatal-signal handler),
    // and a back end that drops every request.
    m_preferenceFileCheck();
    m_os.setSigTermHandler();
    m_afterInitialization();
    m_server.addBackend(new NullVpnBackend);
}

int VpnBackendRunnable::run()
{
    runWithoutExec();
    return QCoreApplication::exec();
}

void VpnBackendRunnable::onExitApplication()
{
    QCoreApplication::exit(0);
}
