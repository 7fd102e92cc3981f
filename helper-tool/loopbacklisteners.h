#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Who listens on a TCP port of 127.0.0.1. The engines the tool starts as root
// connect to the ports the caller names and hand the application there the
// VPN credentials; a caller could name the port of another user's
// application and have its engine taken for that application's own. So an
// engine is started only for a port on which every listener that a
// connection to 127.0.0.1 may reach belongs to the caller.
namespace LoopbackListeners {

// The users of the listening sockets in one of the kernel's TCP tables
// (the text of /proc/net/tcp, or of /proc/net/tcp6 with `ipv6`) that a
// connection to 127.0.0.1:port may reach: those bound to 127.0.0.1, to the
// wildcard address, or to their IPv4-mapped forms. Lines it cannot read are
// skipped.
std::vector<uid_t> ownersInTable(const std::string& table, bool ipv6, int port);

// Every such listener on this machine (in the tool's network namespace): the
// IPv4 table's, or, when it has none, the IPv6 table's (beside an IPv4
// listener on the port an IPv6 one can only be IPv6-only). False when the
// kernel's tables cannot be read.
bool owners(int port, std::vector<uid_t>& users);

// True when at least one listener is there and every one belongs to `user`.
bool allBelongTo(int port, uid_t user);

} // namespace LoopbackListeners
