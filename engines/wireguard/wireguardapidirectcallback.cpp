/*
 * Stands in for a setup server by handing a ready-made answer to the callbacks. The answer is
 * built once, in the constructor, and both kinds of setup give that same one, whatever key or
 * credentials they are passed. The callbacks object is not owned and has to outlive the last setup
 * call.
 */
#include "wireguardapidirectcallback.h"

#include "engines/wireguard/wireguardapicallbacks.h"
#include "engines/wireguard/wireguardconfig.h"
#include "platform/macos/vpnbackendutil.h"

namespace {

// The answer a setup would give, taken from the configuration: its own
// address serves as the gateway as well.
WireGuardSetupResponse responseOf(const WireGuardConfig& config)
{
    return WireGuardSetupResponse(config.publicKey.toUtf8(), config.presharedKey.toUtf8(), config.address,
                                  VpnBackendUtil().cidrToHostAddress(config.addressPrefixLength), config.address,
                                  config.endpointHost, config.endpointPort, config.dnsServers, config.allowedIps,
                                  config.allowedIpsPrefixLengths);
}

} // namespace

WireGuardApiDirectCallback::WireGuardApiDirectCallback(const WireGuardConfig& config,
                                                       WireGuardApiCallbacks* callbacks)
    : m_response(responseOf(config))
    , m_callbacks(callbacks)
{
}

void WireGuardApiDirectCallback::setupConnection(const QString&, const QString&, const QString&)
{
    m_callbacks->onSetUpFinished(m_response);
}

void WireGuardApiDirectCallback::setupConnectionForceDynamicIp(const QString&, const QString&, const QString&)
{
    m_callbacks->onSetUpFinished(m_response);
}

// Raises neither onTeardownFinished nor onTeardownFailed, so a caller must not wait for either.
void WireGuardApiDirectCallback::tearDownConnection(const QString&) {}

void WireGuardApiDirectCallback::reAuthConnect(const QString&, const QString&, const QString&) {}

void WireGuardApiDirectCallback::setHost(const QString&) {}

void WireGuardApiDirectCallback::setPort(int) {}
