#pragma once

#include <QDir>
#include <QString>

// Names of files of the installed configuration, as the configuration
// itself gives them. They become paths handed to engines that run as root,
// so only a plain name inside the configuration directory is accepted.
class ConfigFileName
{
public:
    ConfigFileName() = delete;

    // True for a non-empty name with no "/", no "..", not "." and no
    // leading "-" (which an engine would read as an option), that is not
    // absolute in Qt's sense: a leading ":" would make Qt read the
    // application's embedded resources instead of the directory.
    static bool isPlainFileName(const QString& name);

    // The path of the named file in `directory`; empty when the name is not
    // plain or the path built from it would lie anywhere else.
    static QString filePath(const QDir& directory, const QString& name);
};
