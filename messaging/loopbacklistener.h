#pragma once

#include "platform/macos/tcpsocketlookup.h"

#include <QHostAddress>
#include <QList>
#include <QString>

// Whether a TCP listener on this machine belongs to this user. The front end
// alone reaches its back end at an address of this machine; any local user
// may listen on a free port first and play the back end. So before it sends
// anything the front end asks that the listeners a connection to the
// address and port may reach all belong to its own user; once connected,
// that the socket which accepted it does too (a listener that went and was
// replaced in between).
class LoopbackListener
{
public:
    // Whether a connection to `address` stays on this machine: a loopback
    // address, the unspecified address (which the system takes for one of
    // its own), or an address of one of its interfaces, also in the
    // IPv4-mapped form.
    static bool isOfThisMachine(const QHostAddress& address);
    // 0.0.0.0 or ::, also in the IPv4-mapped form.
    static bool isUnspecified(const QHostAddress& address);

    // The address to connect to for `address`, and so the one to judge: the
    // unspecified address as loopback of its family (left to itself the
    // system picks an address of its own, where another user may listen),
    // an IPv4-mapped address as its IPv4 form (where the kernel files the
    // listeners that take it); any other as it is.
    static QHostAddress reachedAddress(const QHostAddress& address);

    // At least one listener that a connection to `address`:`port` may reach
    // (bound to the address, to the wildcard, or to the IPv4-mapped form),
    // and all of them of this user. False, with the reason, otherwise, and
    // always for the unspecified address, which reaches what the system
    // picks: ask about reachedAddress() and connect there. On macOS, where
    // only this user's processes can be looked into: one of them holds such
    // a listener.
    static bool belongsToThisUser(const QHostAddress& address, quint16 port, QString* reason = nullptr);

    // The socket at the other end of this machine's connection from
    // `ourAddress`:`ourPort` to `peerAddress`:`peerPort` belongs to this
    // user. False, with the reason, for a socket of another user (such as
    // one that met ours in a simultaneous open from the back end's port)
    // and when no socket of this machine is the peer.
    static bool acceptedByThisUser(const QHostAddress& ourAddress, quint16 ourPort, const QHostAddress& peerAddress,
                                   quint16 peerPort, QString* reason = nullptr);

    struct Peer
    {
        enum Kind {
            OfThisUser,
            OfAnotherUser,
            // No socket of this machine has the peer's ends (it has gone,
            // or the platform cannot tell and none of this user's has them).
            Missing,
        };
        Kind kind = Missing;
        uint uid = 0; // for OfAnotherUser
    };
    // The sockets at the other end of these connections of this machine,
    // each given by its own end (`local`) and its far end (`remote`), at one
    // look for all of them: by both ends on Linux, from one read of the
    // kernel's list of TCP sockets on macOS, where a connection not found
    // there is looked for among this user's own processes' sockets.
    static QList<Peer> peersOf(const QList<TcpSocketLookup::Ends>& connections);
};
