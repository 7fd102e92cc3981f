#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

// One question to the helper tool: whether the engine that our own start
// created holds the far end of a connection to our listener. Asked where
// only root may look into the engine; the tool answers for the caller's own
// processes only. The answer comes once, as answered(); a tool that cannot
// be started, fails or takes longer than TIME_LIMIT_MS counts as "not held".
class EnginePeerQuery : public QObject
{
    Q_OBJECT

public:
    static constexpr int TIME_LIMIT_MS = 10000;

    // `arguments`: the tool's command line (LocalPeerCheck::toolArguments).
    explicit EnginePeerQuery(QStringList arguments, QObject* parent = nullptr);
    // A question still open is dropped and its tool stopped.
    ~EnginePeerQuery() override;

    void start();

signals:
    void answered(bool held, const QString& reason);

private:
    void finish(bool held, const QString& reason);

    QStringList m_arguments;
    QProcess m_process;
    QTimer m_limit;
    bool m_answered = false;
};
