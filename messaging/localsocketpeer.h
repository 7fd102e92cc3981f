#pragma once

#include <QString>

class QLocalSocket;

// Who is at the other end of a connected local socket. The single-instance
// link only ever joins processes of one user: both ends refuse a peer that
// runs as anyone else.
class LocalSocketPeer
{
public:
    // False also when the peer's user cannot be read.
    static bool isSameUser(const QLocalSocket& socket);

    // Where the single-instance socket of `name` lives: in the application's
    // private runtime folder (PrivateRuntimeFolder), never under a fixed
    // name in a shared temporary folder; empty when there is no such folder.
    // The socket itself is made user-only too.
    static QString privateSocketPath(const QString& name);
};
