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

    // Where the single-instance socket of `name` lives: the user's own
    // runtime folder when the platform has one that only the user can
    // enter, otherwise the shared temporary folder with the user id in the
    // name. The socket itself is made user-only in either place.
    static QString privateSocketPath(const QString& name);
};
