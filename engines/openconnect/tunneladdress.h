#pragma once

#include <QHostAddress>
#include <QString>

// Strict readers of what openconnect reports about the tunnel. The texts
// become arguments of privileged steps (interface addresses, routes, DNS
// servers), so only the plain forms are taken; anything else, and any
// null, unspecified, broadcast or multicast address, reads as the null
// address or false.
namespace TunnelAddress {

// A dotted-quad IPv4 address without leading zeros.
QHostAddress ipv4(const QString& text);
// An IPv4 address as above, or an IPv6 address without a scope.
QHostAddress address(const QString& text);
// A dotted-quad netmask of one to thirty-two leading one bits.
QHostAddress netmask(const QString& text);
// A tun device name: "tun" or "utun" and a number.
bool isDeviceName(const QString& text);

} // namespace TunnelAddress
