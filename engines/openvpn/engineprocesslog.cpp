/*
 * Writes a tunnel program's errors and exit to the debug log with Qt's enumerator names in place
 * of numbers. It keeps no state; the one result a caller can act on is whether the program failed
 * to start.
 */
#include "engineprocesslog.h"

#include <QDebug>
#include <QMetaEnum>

namespace {

template <typename Enum>
const char* enumeratorName(Enum value)
{
    // valueToKey() returns null for a number that has no enumerator.
    const char* name = QMetaEnum::fromType<Enum>().valueToKey(int(value));
    return name ? name : "unknown";
}

} // namespace

bool EngineProcessLog::failedToStart(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        qDebug() << "processError: failed to start" << enumeratorName(error);
        return true;
    case QProcess::Crashed:
    case QProcess::Timedout:
    case QProcess::ReadError:
    case QProcess::WriteError:
    case QProcess::UnknownError:
        qDebug().nospace() << "processError: " << enumeratorName(error) << ", ignored";
        break;
    }
    return false;
}

void EngineProcessLog::finished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qDebug().nospace() << "processFinished " << exitCode << ", " << enumeratorName(exitStatus);
}

void EngineProcessLog::terminated(const QProcess& process)
{
    // Both values are read from the process itself, so it must have finished and not been started
    // again.
    qDebug().nospace() << "Vpn Terminated: exit code: " << process.exitCode()
                       << " - exit status: " << enumeratorName(process.exitStatus());
}
