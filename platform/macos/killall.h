#pragma once

#include <QString>
#include <QStringList>

// Kills every process of each named program with "killall -9", without
// waiting (the application kill switch). Each killall process removes
// itself when it ends.
class KillAll
{
public:
    explicit KillAll(const QStringList& programNames);

    // One killall per name, in list order. A name that killall would read
    // as an option or a path, or that holds control characters, is refused
    // with a log line and not run.
    void execute();
    static bool isAcceptableName(const QString& name);

    static bool verifyKillAllExistsOnLinux();

private:
    QStringList m_programNames;
};
