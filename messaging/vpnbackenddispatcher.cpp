/*
 * Implements the back-end interface by repeating each call on every registered back end through
 * forEach. The calls run synchronously, one after another, and an argument is handed to each
 * receiver by reference. With no back end registered, a call does nothing.
 */
#include "vpnbackenddispatcher.h"

// Can stay in this source file because it is private and used only here; a use from another source
// file would need the definition in the header.
template<typename Call>
void VpnBackendDispatcher::forEach(Call call)
{
    // The copy also holds a reference to each back end, so none is destroyed mid-loop. If the
    // first of two back ends triggers clear(), the second still gets the current call, but not the
    // next one.
    const QList<QSharedPointer<VpnBackend>> backends = m_backends;
    for (const QSharedPointer<VpnBackend>& backend : backends) {
        // An exception from one back end leaves the loop, so those registered after it miss the
        // call.
        call(*backend);
    }
}

void VpnBackendDispatcher::add(QSharedPointer<VpnBackend> backend)
{
    // Keeping nulls out here is what lets forEach dereference without a test.
    if (backend.isNull()) {
        return;
    }
    m_backends.append(backend);
}

void VpnBackendDispatcher::clear()
{
    // Releases this object's references; a back end lives on if someone else, such as a running
    // forEach, still holds one.
    m_backends.clear();
}

void VpnBackendDispatcher::sendError(const VpnBackendErrorMessage& message)
{
    forEach([&](VpnBackend& backend) { backend.sendError(message); });
}

void VpnBackendDispatcher::startVPN(const StartVpnMessage& message)
{
    forEach([&](VpnBackend& backend) { backend.startVPN(message); });
}

void VpnBackendDispatcher::skipCurrentOperation()
{
    forEach([](VpnBackend& backend) { backend.skipCurrentOperation(); });
}

void VpnBackendDispatcher::abortConnection()
{
    forEach([](VpnBackend& backend) { backend.abortConnection(); });
}

void VpnBackendDispatcher::passwordReply(const PasswordReplyMessage& message)
{
    forEach([&](VpnBackend& backend) { backend.passwordReply(message); });
}

void VpnBackendDispatcher::stopVPN()
{
    forEach([](VpnBackend& backend) { backend.stopVPN(); });
}

void VpnBackendDispatcher::setSystemNameServers(const DnsListEntry& entry)
{
    forEach([&](VpnBackend& backend) { backend.setSystemNameServers(entry); });
}

void VpnBackendDispatcher::dismissFrontendMessage(unsigned long long id)
{
    forEach([&](VpnBackend& backend) { backend.dismissFrontendMessage(id); });
}

void VpnBackendDispatcher::refreshPublicIp()
{
    forEach([](VpnBackend& backend) { backend.refreshPublicIp(); });
}

void VpnBackendDispatcher::resetDefaultConfig()
{
    forEach([](VpnBackend& backend) { backend.resetDefaultConfig(); });
}

void VpnBackendDispatcher::updateServerList()
{
    forEach([](VpnBackend& backend) { backend.updateServerList(); });
}

void VpnBackendDispatcher::dismissFirstLoginPage()
{
    forEach([](VpnBackend& backend) { backend.dismissFirstLoginPage(); });
}

void VpnBackendDispatcher::logout()
{
    forEach([](VpnBackend& backend) { backend.logout(); });
}

void VpnBackendDispatcher::loginRequested()
{
    forEach([](VpnBackend& backend) { backend.loginRequested(); });
}

void VpnBackendDispatcher::changeTapTunDriver()
{
    forEach([](VpnBackend& backend) { backend.changeTapTunDriver(); });
}
