/*
 * Holds back the answer to a server question until the locks handed out for it are settled.
 * getRemoteLock() counts a lock, the lock's release() or abort() comes back through
 * remoteRelease() or remoteAbort(), and the last one settled emits the signal.
 */
#include "remote.h"

#include <QDebug>

Remote::Remote()
    : m_host(QStringLiteral("SERVERNOTFOUND"))
    , m_port(0)
    , m_protocol(QStringLiteral("UNDEFINED"))
{
    qDebug() << "Invalid Remote object created";
}

Remote::Remote(const QString& host, int port, const QString& protocol)
    : m_host(host)
    , m_port(port)
    , m_protocol(protocol)
{
    qDebug() << "Remote object created";
}

Remote::~Remote()
{
    qDebug() << "Remote object destroyed";
}

void Remote::setHost(const QString& host)
{
    // An equal value leaves m_modified alone; once set, changing the value back does not clear it.
    if (host != m_host) {
        m_host = host;
        m_modified = true;
    }
}

void Remote::setProtocol(const QString& protocol)
{
    if (protocol != m_protocol) {
        m_protocol = protocol;
        m_modified = true;
    }
}

void Remote::setPort(int port)
{
    if (port != m_port) {
        m_port = port;
        m_modified = true;
    }
}

RemoteLock* Remote::getRemoteLock()
{
    qDebug() << "Remote: creating a new RemoteLock";
    m_locks.take();
    return new RemoteLock(this);
}

void Remote::remoteRelease()
{
    qDebug() << "Remote: releasing a RemoteLock";
    if (!m_locks.settleOne()) {
        return;
    }
    // One abort outweighs the releases: of two locks, one aborted and one released in either
    // order, the second to settle emits abort().
    if (m_locks.aborted()) {
        emit abort();
    } else {
        emit release();
    }
}

void Remote::remoteAbort()
{
    // The mark comes first, because remoteRelease() reads it when this lock is the last.
    m_locks.markAborted();
    qDebug() << "Remote: aborting a RemoteLock";
    remoteRelease();
}

RemoteLock::RemoteLock(Remote* remote)
    : QObject(remote)
{
}

Remote* RemoteLock::parent() const
{
    return static_cast<Remote*>(QObject::parent());
}

void RemoteLock::release()
{
    if (m_arming.disarm()) {
        parent()->remoteRelease();
    }
}

void RemoteLock::abort()
{
    if (m_arming.disarm()) {
        parent()->remoteAbort();
    }
}
