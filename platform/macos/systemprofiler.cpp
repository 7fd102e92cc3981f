/*
 * Runs system_profiler as a child process and blocks until it ends, with ProcessOutputLogger
 * attached to it and doing the waiting. The caller gets no report back, only a normal return or an
 * exception. The exit code is not looked at.
 */
#include "platform/macos/systemprofiler.h"

#include "platform/macos/processoutputlogger.h"
#include "platform/macos/systemprograms.h"

#include <QDebug>
#include <QProcess>

#include <memory>

namespace {

const QString InstallInfo =
    QStringLiteral("Please check that systemprofiler utility is correctly installed in your system.");

QString levelText(SystemProfiler::DetailLevel level)
{
    switch (level) {
    case SystemProfiler::Basic:
        return QStringLiteral("basic");
    case SystemProfiler::Full:
        return QStringLiteral("full");
    case SystemProfiler::Mini:
        break;
    }
    // Mini, and a value outside the enum, end here.
    return QStringLiteral("mini");
}

} // namespace

SystemProfilerFailed::SystemProfilerFailed(const QString& reason, const QString& info)
    : m_message(QStringLiteral("SystemProfiler Failed: ") + reason)
    , m_info(info)
{
}

SystemProfiler::SystemProfiler(DetailLevel detailLevel, const QStringList& dataTypes, const QString& program)
    : m_detailLevel(detailLevel)
    , m_dataTypes(dataTypes)
    , m_program(program.isEmpty() ? SystemPrograms::path(SystemPrograms::Program::SystemProfiler) : program)
{
}

SystemProfiler::~SystemProfiler() = default;

void SystemProfiler::execute()
{
    // Basic with one data type gives: -detailLevel basic SPHardwareDataType.
    const QStringList arguments = QStringList{QStringLiteral("-detailLevel"), levelText(m_detailLevel)} + m_dataTypes;
    qDebug().noquote() << QStringLiteral("Starting system_profiler ") + arguments.join(QLatin1Char(' '));
    // Declared before the logger, so when an exception unwinds the function the logger's reference
    // goes first.
    const auto process = std::make_unique<QProcess>();
    QSharedPointer<ProcessOutputLogger> logger =
        ProcessOutputLogger::logProcessOutput(QStringLiteral("system_profiler"), *process);
    process->start(m_program, arguments, QIODevice::ReadWrite);
    if (!logger->waitForProcessStarted(30)) {
        qDebug() << "systemprofiler failed to start after 30 seconds";
        process->kill();
        throw SystemProfilerFailed(QStringLiteral("The program systemprofiler failed to start."), InstallInfo);
    }
    // Ends the child's standard input, so it cannot sit waiting for more.
    process->closeWriteChannel();
    if (!logger->waitForProcessFinished(30)) {
        qDebug() << "systemprofiler did not finish after 30 seconds, it will be killed";
        process->kill();
        // Gives the killed process up to 5 seconds to be reaped before its QProcess is destroyed.
        process->waitForFinished(5000);
        throw SystemProfilerFailed(QStringLiteral("The program systemprofiler failed to finish."), InstallInfo);
    }
    logger.reset();
}
