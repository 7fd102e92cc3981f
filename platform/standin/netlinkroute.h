#pragma once

#include "platform/standin/netaddress.h"

#include <string>

// Route changes and look-ups in the caller's network namespace, made
// directly over the kernel's routing socket (rtnetlink) in the main table,
// with the same request iproute2's ip would send, so that `ip route show`
// reads them back alike. A fork and exec of ip per change cost more than
// the change itself.
namespace NetlinkRoute {

enum class RouteKind { Unicast, Blackhole, Unreachable };

struct RouteChange
{
    bool add = false;
    NetAddress destination; // its family is the route's
    int prefix = 0;
    RouteKind kind = RouteKind::Unicast;
    // An added unicast route goes through a gateway or out of an interface;
    // a deletion names neither (it removes what lies at the destination,
    // of its kind when that is a black hole or unreachable).
    NetAddress gateway;
    std::string interface;
};

// 0 when the kernel made the change, else the error it answered (EEXIST,
// ESRCH, ENETUNREACH, ...): ENODEV for an interface that does not exist,
// EINVAL for a change that cannot be asked, EIO for an answer that makes
// no sense, ETIMEDOUT when none came.
int apply(const RouteChange& change);

// The interface the kernel would send a packet to `address` out of, empty
// when it has no route there.
std::string outputInterface(const NetAddress& address);

} // namespace NetlinkRoute
