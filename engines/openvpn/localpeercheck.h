#pragma once

#include <QString>

class QAbstractSocket;

// Tells whether the far end of a TCP connection on this machine is held by
// a given process. The local listeners of the tunnels (the management port
// of openvpn, the command ports of openconnect) accept only the program they
// started; anybody else on the machine may connect to 127.0.0.1 too.
class LocalPeerCheck
{
public:
    // True when `pid` holds the socket at the other end of `connection`.
    // Otherwise false, with the reason in `reason` when given: no such
    // socket (the peer left, or it is not on this machine), or another
    // process. Where the process's descriptors may not be read (it acts
    // as root, having been started through the set-uid helper), the peer's
    // socket must belong to the user the process acts as.
    static bool isHeldBy(const QAbstractSocket& connection, qint64 pid, QString* reason = nullptr);
};
