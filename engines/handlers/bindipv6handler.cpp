#include "engines/handlers/bindipv6handler.h"

#include "engines/openvpn/abstractvpncommand.h"
#include "platform/macos/osabstraction.h"

BindIpv6Handler::BindIpv6Handler(OsAbstraction& os)
    : m_os(os)
{
}

void BindIpv6Handler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    if (command.isIPv6DisableNeeded()) {
        m_os.disableIPv6();
    }
}

void BindIpv6Handler::onOpenVpnFailedToStart()
{
    // Whether or not it was switched off: switching it on changes nothing
    // then.
    m_os.enableIPv6onAllInterfaces();
}

void BindIpv6Handler::onOpenVpnTerminated()
{
    m_os.enableIPv6onAllInterfaces();
}
