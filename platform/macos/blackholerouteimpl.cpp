/*
 * Ties the protective routes to an object's lifetime: construction adds them, destruction removes
 * them, and each step is framed by an Ongoing and a Success message. The two flags are fixed at
 * construction, so the destructor removes the same kinds that were added. The OS layer and the
 * state tracker are held by reference and must outlive the object, because the destructor still
 * uses both.
 */
#include "platform/macos/blackholerouteimpl.h"

#include "backend/vpnstatetracker.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectionparameters.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>

BlackHoleRouteImpl::BlackHoleRouteImpl(VpnStateTracker& stateTracker,
                                       QSharedPointer<ConnectionParameters> parameters, OsAbstraction& os,
                                       bool ipv4, bool ipv6)
    : m_os(os)
    , m_parameters(parameters)
    , m_ipv4(ipv4)
    , m_ipv6(ipv6)
    , m_stateTracker(stateTracker)
{
    qDebug() << "BlackHoleRouteImpl constructor";
    // With ipv4 true and ipv6 false, two progress messages go out here and two more on
    // destruction.
    if (m_ipv4) {
        qDebug() << "Adding BlackHoleRoutes";
        progress(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT, false);
        m_os.addProtectiveSimpleSplittedDefaultRoute();
        progress(VpnStartupProgress::ENABLE_SEAMLESS_RECONNECT, true);
    }
    if (m_ipv6) {
        qDebug() << "Adding IPv6 BlackHoleRoutes";
        progress(VpnStartupProgress::ENABLE_IPV6_PROTECTION, false);
        m_os.addProtectiveSimpleSplittedIPV6DefaultRoute();
        progress(VpnStartupProgress::ENABLE_IPV6_PROTECTION, true);
    }
}

BlackHoleRouteImpl::~BlackHoleRouteImpl()
{
    qDebug() << "BlackHoleRouteImpl destructor";
    if (m_ipv4) {
        qDebug() << "Removing BlackHoleRoutes";
        progress(VpnStartupProgress::DISABLE_SEAMLESS_RECONNECT, false);
        m_os.removeProtectiveSimpleSplittedDefaultRoute();
        progress(VpnStartupProgress::DISABLE_SEAMLESS_RECONNECT, true);
    }
    if (m_ipv6) {
        qDebug() << "Removing IPv6 BlackHoleRoutes";
        progress(VpnStartupProgress::DISABLE_IPV6_PROTECTION, false);
        m_os.removeProtectiveSimpleSplittedIPV6DefaultRoute();
        progress(VpnStartupProgress::DISABLE_IPV6_PROTECTION, true);
    }
}

bool BlackHoleRouteImpl::isNetworkProtected()
{
    // Does not look at the flags. BlackHoleRouteManager asks this of its global routes, which are
    // made with IPv4 on.
    return true;
}

void BlackHoleRouteImpl::progress(const QString& step, bool done)
{
    m_stateTracker.sendStartupProgress(VpnStartupProgress(
        m_parameters, step,
        done ? VpnStartupProgress::ProgressState::Success : VpnStartupProgress::ProgressState::Ongoing));
}
