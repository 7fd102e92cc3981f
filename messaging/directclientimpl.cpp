/*
 * Joins a client to a server object in the same process: its dispatcher is registered there, and a
 * pointer to the server's back ends is kept here.
 */
#include "directclientimpl.h"

#include "messaging/directserverimpl.h"
#include "messaging/vpnfrontenddispatcher.h"

DirectClientImpl::DirectClientImpl(DirectServerImpl& server)
    : m_server(server)
    , m_frontendDispatcher(new VpnFrontendDispatcher())
{
}

VpnBackend& DirectClientImpl::getBackend()
{
    if (m_backend == nullptr) {
        return m_noBackend;
    }
    return *m_backend;
}

void DirectClientImpl::connect()
{
    // The pointer doubles as the connected flag, so a second call cannot register the dispatcher
    // twice.
    if (m_backend != nullptr) {
        return;
    }
    m_server.getFrontendDispatcher().add(m_frontendDispatcher);
    m_backend = &m_server.getBackendDispatcher();
}
