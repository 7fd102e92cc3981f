/*
 * Fans each tunnel event out to the added handlers, one after another and within the caller's own
 * call. The event methods only bind their arguments into a lambda; forEach() does the walking.
 * What is passed by non-const reference (the command, the hold, the remote) is one shared object,
 * so a later handler sees what an earlier one did to it.
 */
#include "handlerlist.h"

void HandlerList::add(QSharedPointer<OpenVpnLifeCycleHandler> handler)
{
    // The assertion is absent from release builds, yet forEach() dereferences each entry
    // unchecked: callers must not pass null.
    Q_ASSERT(handler);
    // Duplicates are kept: a handler added twice gets each event twice.
    m_handlers.append(handler);
}

void HandlerList::clear()
{
    // A pass under way keeps its handlers alive, since its snapshot holds shared pointers of its
    // own.
    m_handlers.clear();
}

void HandlerList::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onOpenVpnPrepareArguments(command); });
}

void HandlerList::onOpenVpnStarted(QProcess* process)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onOpenVpnStarted(process); });
}

void HandlerList::onOpenVpnFailedToStart()
{
    forEach([](OpenVpnLifeCycleHandler& h) { h.onOpenVpnFailedToStart(); });
}

void HandlerList::onOpenVpnTerminated()
{
    forEach([](OpenVpnLifeCycleHandler& h) { h.onOpenVpnTerminated(); });
}

void HandlerList::onManagementSocketConnected()
{
    forEach([](OpenVpnLifeCycleHandler& h) { h.onManagementSocketConnected(); });
}

void HandlerList::onHold(Hold& hold)
{
    // Locks that handlers take here may outlive this call, so its return does not mean that the
    // hold is settled.
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onHold(hold); });
}

void HandlerList::onState(const OpenVpnGenericState& state)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onState(state); });
}

void HandlerList::onPassword(int failedAttempts)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onPassword(failedAttempts); });
}

void HandlerList::onByteCount(const ByteCount& byteCount)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onByteCount(byteCount); });
}

void HandlerList::onFatal(const QString& message)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onFatal(message); });
}

void HandlerList::onManagementSocketDisconnected()
{
    forEach([](OpenVpnLifeCycleHandler& h) { h.onManagementSocketDisconnected(); });
}

void HandlerList::onRemote(Remote& remote)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onRemote(remote); });
}

void HandlerList::onUp(const PushedOptions& options)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onUp(options); });
}

void HandlerList::onDown(const PushedOptions& options)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onDown(options); });
}

void HandlerList::onTlsCipher(const QString& protocolVersion, const QString& cipherSuite)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onTlsCipher(protocolVersion, cipherSuite); });
}

void HandlerList::onDtlsCipher(const QString& protocolVersion, const QString& cipher)
{
    forEach([&](OpenVpnLifeCycleHandler& h) { h.onDtlsCipher(protocolVersion, cipher); });
}
