#pragma once

#include "helper-tool/tcptable.h"

#include <sys/types.h>
#include <vector>

// Who listens on a TCP port of 127.0.0.1. The engines the tool starts as root
// connect to the ports the caller names and hand the application there the
// VPN credentials; a caller could name the port of another user's
// application and have its engine taken for that application's own. So an
// engine is started only for a port on which every listener that a
// connection to 127.0.0.1 may reach belongs to the caller.
namespace LoopbackListeners {

// The users of the listening sockets among `rows` (of the IPv4 family, or
// of IPv6 with `ipv6`) that a connection to 127.0.0.1:port may reach: those
// bound to 127.0.0.1, to the wildcard address, or to their IPv4-mapped
// forms.
std::vector<uid_t> ownersAmong(const std::vector<TcpTable::Row>& rows, bool ipv6, int port);

// Every such listener on this machine (in the tool's network namespace): the
// IPv4 ones, or, when there are none, the IPv6 ones (beside an IPv4 listener
// on the port an IPv6 one can only be IPv6-only). Listeners at other
// addresses, which any user may make on the port by the thousand, are not
// even named by the kernel. False when the kernel cannot be asked.
bool owners(int port, std::vector<uid_t>& users);

// True when at least one listener is there and every one belongs to `user`.
bool allBelongTo(int port, uid_t user);

} // namespace LoopbackListeners
