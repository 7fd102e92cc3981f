/*
 * Wraps a raw back-end pointer in a shared pointer, which then owns it.
 */
#include "directserverimpl.h"

void DirectServerImpl::addBackend(VpnBackend* backend)
{
    m_backendDispatcher.add(QSharedPointer<VpnBackend>(backend));
}
