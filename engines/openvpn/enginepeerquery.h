#pragma once

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// One question to the helper tool: whether the engine that our own start
// created holds the far end of each of some connections to our listener.
// Asked where only root may look into the engine; the tool answers for the
// caller's own processes only. The answer comes once, as answered(), one
// flag for each connection; a tool that cannot be started, fails, answers
// anything else or takes longer than TIME_LIMIT_MS counts as "not held" for
// all of them.
class EnginePeerQuery : public QObject
{
    Q_OBJECT

public:
    static constexpr int TIME_LIMIT_MS = 10000;

    // `arguments`: the tool's command line for `connections` connections
    // (LocalPeerCheck::toolArguments).
    EnginePeerQuery(QStringList arguments, qsizetype connections, QObject* parent = nullptr);
    // A question still open is dropped and its tool stopped.
    ~EnginePeerQuery() override;

    void start();

signals:
    // `reason` says why those not held are not.
    void answered(const QList<bool>& held, const QString& reason);

private:
    void finish(const QList<bool>& held, const QString& reason);
    void refuseAll(const QString& reason);

    QStringList m_arguments;
    qsizetype m_connections;
    QProcess m_process;
    QTimer m_limit;
    bool m_answered = false;
};
