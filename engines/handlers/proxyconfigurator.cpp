/*
 * Reads the proxy settings afresh at each preparation of the command and hands address and port to
 * the setter of the chosen protocol.
 */
#include "proxyconfigurator.h"

#include "config/backendsettings.h"
#include "engines/openvpn/abstractvpncommand.h"

#include <QDebug>

void ProxyConfigurator::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    const BackendSettings settings;
    const BackendSettings::ProxyProtocol protocol = settings.getProxyProtocol();
    switch (protocol) {
    case BackendSettings::HTTP:
        command.setHttpProxy(settings.getProxyAddress(), settings.getProxyPort());
        return;
    case BackendSettings::SOCKS5:
        command.setSocks5Proxy(settings.getProxyAddress(), settings.getProxyPort());
        return;
    }
    // Reached only by a value outside the two cases, since both return; no proxy is set then.
    qDebug() << "Unexpected Switch Value (ProxyProtocol): " << int(protocol);
}
