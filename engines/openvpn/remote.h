#pragma once

#include "engines/openvpn/gatelocks.h"

#include <QObject>
#include <QString>

class RemoteLock;

// The server endpoint a tunnel program is about to use, and the gate that
// holds its answer until every handler that took a lock has settled it.
class Remote : public QObject
{
    Q_OBJECT

public:
    Remote();
    Remote(const QString& host, int port, const QString& protocol);
    ~Remote() override;

    void setHost(const QString& host);
    void setProtocol(const QString& protocol);
    void setPort(int port);
    QString getHost() const { return m_host; }
    int getPort() const { return m_port; }
    QString getProtocol() const { return m_protocol; }
    bool wasModified() const { return m_modified; }
    void setModified() { m_modified = true; }

    RemoteLock* getRemoteLock();
    void remoteRelease();
    void remoteAbort();

signals:
    void abort();
    void release();

private:
    QString m_host;
    int m_port;
    QString m_protocol;
    bool m_modified = false;
    GateLocks m_locks;
};

class RemoteLock : public QObject
{
    Q_OBJECT

public:
    explicit RemoteLock(Remote* remote);
    virtual Remote* parent() const;

public slots:
    void abort();
    void release();

private:
    LockArming m_arming{"RemoteLock was already aborted or released"};
};
