/*
 * Asks the kernel, not the peer, which user is at the far end, and places the socket path in a
 * private folder.
 */
#include "localsocketpeer.h"

#include "messaging/privateruntimefolder.h"

#include <QDir>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

bool LocalSocketPeer::isSameUser(const QLocalSocket& socket)
{
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0) {
        return false;
    }
#if defined(SO_PEERCRED)
    struct ucred credentials = {};
    socklen_t size = sizeof credentials;
    // The kernel writes back the length it filled in, so an incomplete answer is refused too.
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0) {
        return false;
    }
    return uid == ::geteuid();
#endif
}

QString LocalSocketPeer::privateSocketPath(const QString& name)
{
    const QString folder = PrivateRuntimeFolder::path();
    // An empty folder must be caught first, since QDir would take it for the current directory.
    return folder.isEmpty() ? QString() : QDir(folder).absoluteFilePath(name);
}
