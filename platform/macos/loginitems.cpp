/*
 * Adds, removes and lists log-in items by running an external program: osascript with a System
 * Events script on macOS, a command-line tool with plain arguments elsewhere. Text that goes into
 * a script is quoted and escaped first, and names and paths with control characters are refused on
 * both routes. Every call blocks until the program ends or 30 seconds have passed.
 */
#include "platform/macos/loginitems.h"

#include "platform/macos/systemprograms.h"

#include <QDebug>
#include <QProcess>

#include <memory>

namespace {

const QString SystemEvents = QStringLiteral("tell application \"System Events\"");

bool holdsControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        // The Unicode line and paragraph separators are not in the control category, so they are
        // tested by themselves.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

// A null result means refused; empty text gives a pair of quotes, which is not null. Callers must
// therefore test isNull(), not isEmpty().
QString LoginItems::stringLiteral(const QString& text)
{
    if (holdsControlCharacters(text))
        return QString();
    QString escaped = text;
    // Backslashes must be doubled first. The other way round, the backslash put before a quote
    // would itself be doubled, and the quote would end the literal early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString LoginItems::addScript(const QString& name, const QString& path)
{
    const QString quotedName = stringLiteral(name);
    const QString quotedPath = stringLiteral(path);
    if (quotedName.isNull() || quotedPath.isNull())
        return QString();
    return SystemEvents + QStringLiteral(" to make login item at end with properties {name:") + quotedName
        + QStringLiteral(",path:") + quotedPath + QStringLiteral(",hidden:false}");
}

QString LoginItems::removeScript(const QString& name)
{
    const QString quotedName = stringLiteral(name);
    if (quotedName.isNull())
        return QString();
    return SystemEvents + QStringLiteral(" to delete login item ") + quotedName;
}

QString LoginItems::listScript()
{
    return SystemEvents + QStringLiteral(" to get the name of every login item");
}

void LoginItems::add(const QString& name, const QString& path)
{
    if (holdsControlCharacters(name) || holdsControlCharacters(path)) {
        qWarning() << "Log-in item not added: its name or path holds control characters";
        return;
    }
#ifdef __APPLE__
    runOsaScript(addScript(name, path));
#else
    run(SystemPrograms::path(SystemPrograms::Program::LoginItems), {QStringLiteral("add"), name, path});
#endif
}

void LoginItems::remove(const QString& name)
{
    if (holdsControlCharacters(name)) {
        qWarning() << "Log-in item not removed: its name holds control characters";
        return;
    }
#ifdef __APPLE__
    runOsaScript(removeScript(name));
#else
    run(SystemPrograms::path(SystemPrograms::Program::LoginItems), {QStringLiteral("delete"), name});
#endif
}

// Returns the program's output as printed, without splitting it into names.
QString LoginItems::names()
{
#ifdef __APPLE__
    return runOsaScript(listScript());
#else
    return run(SystemPrograms::path(SystemPrograms::Program::LoginItems), {QStringLiteral("list")});
#endif
}

QString LoginItems::runOsaScript(const QString& script)
{
    return run(SystemPrograms::path(SystemPrograms::Program::OsaScript), {QStringLiteral("-e"), script});
}

// Arguments go to the program directly, with no shell to interpret them. The result of waiting is
// not looked at: a program that can't start gives an empty string, and one still running after 30
// seconds is killed when the QProcess is destroyed.
QString LoginItems::run(const QString& program, const QStringList& arguments)
{
    qDebug().noquote() << "Invoking" << program << arguments;
    const auto process = std::make_unique<QProcess>();
    process->start(program, arguments, QIODevice::ReadWrite);
    process->waitForFinished(30000);
    return QString::fromUtf8(process->readAllStandardOutput());
}
