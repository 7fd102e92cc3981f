#pragma once

#include "backend/dnsstack.h"
#include "config/webconfigsource.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QSharedPointer>
#include <QString>

#include <memory>

class HandlerList;
class OsAbstraction;
class QNetworkAccessManager;
class VpnBackendImpl;
class VpnFrontend;

// What the application builds once around its back end, made in the test's
// thread (so in the lab's client namespace while a ClientScope lives). No
// address of the service answers: these runs look at the tunnel.
struct LabBackendServices
{
    static const QString NOWHERE;

    LabBackendServices(OsAbstraction& os, QNetworkAccessManager& network);
    LabBackendServices(const LabBackendServices&) = delete;
    LabBackendServices& operator=(const LabBackendServices&) = delete;

    // A back end over these services, as the application makes it, telling
    // `frontend`; it installs the shipped configuration as it starts.
    std::unique_ptr<VpnBackendImpl> makeBackend(VpnFrontend& frontend,
                                                QSharedPointer<HandlerList> extraHandlers = {});

    // Waits until the back end's process is the stopped one.
    static bool waitForStopped(VpnBackendImpl& backend, int timeoutMs = 30000);
    // Stops a tunnel a failed case left running (a back end destroyed with
    // its tunnel up reports progress from its own destructor), destroys the
    // back end and deletes what it let go of: those handlers hold the tunnel
    // interface, which needs the platform layer, so they go first.
    static void release(std::unique_ptr<VpnBackendImpl>& backend);

    OsAbstraction& os;
    QNetworkAccessManager& network;
    DnsStack dnsStack;
    LifeCycleClient lifeCycle;
    WebConfigSource webConfig;
    WhatIsMyIp whatIsMyIp;
    HalvorenAPIClient api;
};
