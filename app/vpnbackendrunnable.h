#pragma once

#include "app/abstractrunnable.h"

#include <QObject>
#include <QSharedPointer>

#include <functional>

class DnsStack;
class HalvorenAPIClient;
class HandlerList;
class LifeCycleClient;
class MessagePassingServer;
class OsAbstraction;
class QNetworkAccessManager;
class WebConfigSource;
class WhatIsMyIp;

// Builds the VPN back end on the server end of a transport, which owns it
// from then on. The objects it is given belong to the main runnable.
class VpnBackendRunnable : public QObject, public AbstractRunnable
{
    Q_OBJECT

public:
    VpnBackendRunnable(MessagePassingServer& server, DnsStack& dnsStack, OsAbstraction& os,
                       QNetworkAccessManager* networkAccessManager,
                       LifeCycleClient& lifeCycleClient, bool testEnvironment, WebConfigSource& webConfigSource,
                       WhatIsMyIp& whatIsMyIp, std::function<void()> preferenceFileCheck,
                       std::function<void()> afterInitialization, QSharedPointer<HandlerList> handlers,
                       HalvorenAPIClient& apiClient);

    // Creates the back end and hands it to the server end.
    void runWithoutExec();
    // runWithoutExec, then the event loop; its result.
    int run() override;

public slots:
    void onExitApplication();

private:
    MessagePassingServer& m_server;
    DnsStack& m_dnsStack;
    OsAbstraction& m_os;
    QNetworkAccessManager* m_networkAccessManager;
    LifeCycleClient& m_lifeCycleClient;
    bool m_testEnvironment;
    WebConfigSource& m_webConfigSource;
    WhatIsMyIp& m_whatIsMyIp;
    std::function<void()> m_preferenceFileCheck;
    std::function<void()> m_afterInitialization;
    QSharedPointer<HandlerList> m_handlers;
    HalvorenAPIClient& m_apiClient;
};
