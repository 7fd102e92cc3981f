#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class DnsExecuter;
class OsAbstraction;
class VpnInterface;
class BackendTimer;

// Every 30 seconds, from construction on, compares the DNS servers in force
// on the watched interface with the ones the last after-connect push set,
// and asks its executer to set them again when they differ. While not
// connected it only logs. The timer comes from the back end's clock, so a
// test moves time instead of waiting.
class DnsGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr int CHECK_INTERVAL_MS = 30000;

    DnsGuard(DnsExecuter& executer, OsAbstraction& os);
    ~DnsGuard() override;

    void setConnected(QSharedPointer<VpnInterface> interface, const QList<QString>& servers);
    void setNotConnected();

    QSharedPointer<VpnInterface> watchedInterface() const { return m_interface; }
    QList<QString> expectedServers() const { return m_servers; }

public slots:
    void check();
    void execute();

private:
    QString expectedText() const;

    DnsExecuter& m_executer;
    OsAbstraction& m_os;
    QSharedPointer<VpnInterface> m_interface;
    QList<QString> m_servers;
    BackendTimer* m_timer;
};
