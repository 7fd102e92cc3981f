#pragma once

#include <QString>
#include <QStringList>

// The user's log-in items, made, removed and listed through AppleScript for
// System Events run by osascript. Where there is no osascript, a stand-in
// keeps them and takes the same requests as plain arguments: no script text
// is built there at all. Neither form ever prompts.
class LoginItems
{
public:
    // Adds an item that opens `path` at log-in, not hidden. Refused (with a
    // log line, nothing run) when the name or path holds a line end or
    // another control character.
    void add(const QString& name, const QString& path);
    void remove(const QString& name);
    // The names of every log-in item, as one text.
    QString names();

    // The AppleScript texts. Texts inside string literals are escaped; a
    // null string when a text holds control characters, which no literal
    // of ours may hold.
    static QString addScript(const QString& name, const QString& path);
    static QString removeScript(const QString& name);
    static QString listScript();
    // "text" as an AppleScript string literal, quotes included; null when
    // it holds control characters.
    static QString stringLiteral(const QString& text);

private:
    // Runs a program, waiting up to 30 s; its standard output (UTF-8).
    QString run(const QString& program, const QStringList& arguments);
    QString runOsaScript(const QString& script);
};
