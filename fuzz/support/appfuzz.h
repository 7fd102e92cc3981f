#pragma once

// What the targets of the application's parsers share: the Qt application
// object in a private home, and quiet logging.

#include "support/fuzzcheck.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace Fuzz {

// Once per process: a private HOME and XDG directories, the application
// object with the program's identity, and the log silenced so that a run
// spends its time parsing. Returns the private root.
QString initApplication();

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QByteArray toBytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Every file and directory below `root`, as paths relative to it.
QStringList treeOf(const QString& root);

// An empty directory of its own below the private root, made anew on each
// call with the same name.
QDir freshDirectory(const QString& name);

// A fresh configuration directory, recorded in the settings as the
// installed one.
QDir freshConfigDirectory();

// Writes a whole file; aborts when it cannot.
void writeFile(const QString& path, const QByteArray& content);

} // namespace Fuzz
