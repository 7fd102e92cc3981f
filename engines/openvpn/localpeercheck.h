#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractSocket;

// Tells whether the far ends of TCP connections on this machine are held by
// a given process. The local listeners of the tunnels (the management port
// of openvpn, the command ports of openconnect) accept only the program they
// started; anybody else on the machine may connect to 127.0.0.1 too, and so
// may every other user's engine, which acts as root like ours.
//
// Connections are judged together: the peer sockets' owners are looked up
// at one look for all of them (on Linux each by its two ends, at a cost that
// does not grow with the number of sockets on the machine; on macOS in one
// read of the kernel's list of TCP sockets), and the process is looked into
// once for those that may be its.
class LocalPeerCheck
{
public:
    enum class Verdict {
        Held,
        NotHeld,
        // Only root may look into the process (it acts as root, having
        // been started through the set-uid helper): the helper tool is to
        // be asked, with toolArguments().
        AskTheTool,
    };

    struct Judgement
    {
        Verdict verdict = Verdict::NotHeld;
        // Why it is not held, or why the tool is to be asked.
        QString reason;
    };

    // Whether `pid` holds the socket at the other end of each connection,
    // decided by the process's own descriptors, never by who owns the
    // socket; a judgement for each connection, in order. Not held: no such
    // socket (the peer left, or it is not on this machine), a socket of a
    // user who is neither this one nor root (no process of ours makes
    // those, and that is told without the tool on every system), or another
    // process.
    static QList<Judgement> check(const QList<const QAbstractSocket*>& connections, qint64 pid);
    static Judgement check(const QAbstractSocket& connection, qint64 pid);

    // The helper tool's command line that asks the same as root, for all
    // the connections at once: it answers for a process of the caller's own
    // only.
    static QStringList toolArguments(const QList<const QAbstractSocket*>& connections, qint64 pid);
};
