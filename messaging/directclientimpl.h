#pragma once

#include "messaging/messagepassingclient.h"
#include "messaging/nullvpnbackend.h"

#include <QSharedPointer>

class DirectServerImpl;

// The front-end end of the in-process transport.
class DirectClientImpl : public MessagePassingClient
{
public:
    explicit DirectClientImpl(DirectServerImpl& server);

    // Before connect() there is no back end: calls are logged and dropped.
    VpnBackend& getBackend() override;
    bool hasBackend() const { return m_backend != nullptr; }
    VpnFrontendDispatcher& getFrontendDispatcher() override { return *m_frontendDispatcher; }
    // Attaches this end's dispatcher to the server end, which replays the
    // last state to it at once, and takes the server end's back ends. Once.
    void connect() override;

private:
    DirectServerImpl& m_server;
    QSharedPointer<VpnFrontendDispatcher> m_frontendDispatcher;
    VpnBackend* m_backend = nullptr;
    NullVpnBackend m_noBackend;
};
