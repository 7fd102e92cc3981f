/*
 * Lists the distinct program names of the current user's processes by running ps and parsing its
 * text. Parsing is separate from running, so it works on any captured output.
 */
#include "platform/macos/processlist.h"

#include "platform/macos/systemprograms.h"

#include <QDebug>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <memory>
#include <unistd.h>

ProcessList::ProcessList()
    : m_program(SystemPrograms::path(SystemPrograms::Program::Ps))
    , m_arguments{QStringLiteral("-eo"), QStringLiteral("uid,comm")}
    , m_userId(QString::number(::getuid()))
    , m_linePattern(QStringLiteral("^\\s*(\\d+)\\s+(.*)"))
{
}

QStringList ProcessList::getProcessNames()
{
    QByteArray output;
    {
        const auto process = std::make_unique<QProcess>();
        qDebug().noquote() << "Listing running processes using:" << m_program << m_arguments.join(QLatin1Char(' '));
        process->start(m_program, m_arguments, QIODevice::ReadWrite);
        // A failed start or more than 3000 milliseconds leaves the output empty, which yields an
        // empty list rather than an error.
        if (process->waitForFinished(3000))
            output = process->readAllStandardOutput();
    }
    return processNamesOf(output);
}

QStringList ProcessList::processNamesOf(const QByteArray& output) const
{
    QByteArray text = output;
    text.replace("\r\n", "\n");
    QSet<QString> names;
    for (const QByteArray& piece : text.split('\n')) {
        const QString line = QString::fromUtf8(piece.trimmed());
        const QRegularExpressionMatch match = m_linePattern.match(line);
        // The header line has no leading number and fails the match; other users' processes fail
        // the comparison.
        if (!match.hasMatch() || match.captured(1) != m_userId)
            continue;
        // With user 501, "501 /usr/sbin/abc" gives "abc". The set merges several processes of one
        // name.
        names.insert(match.captured(2).split(QLatin1Char('/')).last());
    }
    QStringList list(names.cbegin(), names.cend());
    // Names that differ only in case keep one order from call to call.
    std::sort(list.begin(), list.end());
    // Being stable, this pass keeps the case-sensitive order among names it considers equal.
    std::stable_sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return list;
}
