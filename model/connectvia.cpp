/*
 * Defines the four shared ConnectVia instances and hands them out by kind or by stored name.
 */
#include "connectvia.h"

#include <QDebug>

// Constant-initialised: usable from any static initialiser, never destroyed.
constinit ConnectViaUdp ConnectViaUdp::INSTANCE;
constinit ConnectViaTcp ConnectViaTcp::INSTANCE;
constinit ConnectViaTcpWithStealthProxy ConnectViaTcpWithStealthProxy::INSTANCE;
constinit ConnectViaTcpWithCustomProxy ConnectViaTcpWithCustomProxy::INSTANCE;

ConnectVia* ConnectVia::UDP()
{
    return &ConnectViaUdp::INSTANCE;
}

ConnectVia* ConnectVia::TCP()
{
    return &ConnectViaTcp::INSTANCE;
}

ConnectVia* ConnectVia::TCP_WITH_STEALTH_PROXY()
{
    return &ConnectViaTcpWithStealthProxy::INSTANCE;
}

ConnectVia* ConnectVia::TCP_WITH_CUSTOM_PROXY()
{
    return &ConnectViaTcpWithCustomProxy::INSTANCE;
}

ConnectVia* ConnectVia::fromString(const QString& name)
{
    // Compares with getName, not the display name: "TCP_WITH_STEALTH_PROXY" finds its instance,
    // while "Stealth Proxy" matches nothing and ends as UDP.
    for (ConnectVia* kind : {UDP(), TCP(), TCP_WITH_STEALTH_PROXY(), TCP_WITH_CUSTOM_PROXY()}) {
        if (kind->getName() == name) {
            return kind;
        }
    }
    // Logged because the caller cannot tell this fallback from a real UDP choice.
    qDebug() << "ConnectVia" << "Unexpected switch name: " << name;
    return UDP();
}
