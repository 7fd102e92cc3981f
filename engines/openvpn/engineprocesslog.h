#pragma once

#include <QProcess>

// What the controllers log of the tunnel program they started: its
// errors, its exit and the end of its run.
class EngineProcessLog
{
public:
    // Logs the error; true when the program never started, the one error
    // after which no end of the run follows.
    static bool failedToStart(QProcess::ProcessError error);
    static void finished(int exitCode, QProcess::ExitStatus exitStatus);
    // The run is over: the program has ended and its connection is closed.
    static void terminated(const QProcess& process);
};
