/*
 * Starts one detached-in-effect killall process per acceptable name and returns at once. Nothing
 * looks at the exit codes, so a name that matches no process goes unnoticed. The process objects
 * have no parent and are deleted through the event loop, which has to keep running after
 * execute().
 */
#include "platform/macos/killall.h"

#include "platform/macos/systemprograms.h"

#include <QDebug>
#include <QProcess>

KillAll::KillAll(const QStringList& programNames)
    : m_programNames(programNames)
{
}

bool KillAll::isAcceptableName(const QString& name)
{
    if (name.startsWith(QLatin1Char('-')) || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void KillAll::execute()
{
    const QString program = SystemPrograms::path(SystemPrograms::Program::KillAll);
    for (const QString& name : m_programNames) {
        if (!isAcceptableName(name)) {
            // Percent-encoding keeps control characters out of the log: a line feed shows as %0A.
            qWarning().noquote() << "Refusing to terminate a program named" << name.toUtf8().toPercentEncoding(" /-_.")
                                 << "- not a plain program name";
            continue;
        }
        const QStringList arguments = {QStringLiteral("-9"), name};
        auto* process = new QProcess;
        // Both signals are needed: a process that fails to start reports only errorOccurred. After
        // a crash both arrive, and a second deleteLater() does no harm.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QObject::connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
        qDebug().noquote() << "Terminating program:" << program << arguments.join(QLatin1Char(' '));
        process->start(program, arguments, QIODevice::ReadWrite);
    }
}

bool KillAll::verifyKillAllExistsOnLinux()
{
    return true;
}
