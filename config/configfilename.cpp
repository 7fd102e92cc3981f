/*
 * Tests a name first as text and then as a finished path, which must lie directly in the
 * directory.
 */
#include "configfilename.h"

#include <QFileInfo>

bool ConfigFileName::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1String("..")) && !name.startsWith(QLatin1Char('-'))
        && !name.startsWith(QLatin1Char(':')) && !QDir::isAbsolutePath(name);
}

QString ConfigFileName::filePath(const QDir& directory, const QString& name)
{
    if (!isPlainFileName(name)) {
        return QString();
    }
    const QString base = QDir::cleanPath(directory.absolutePath());
    // A directory among the embedded resources is no configuration directory.
    if (base.startsWith(QLatin1Char(':'))) {
        return QString();
    }
    const QString path = QDir::cleanPath(directory.absoluteFilePath(name));
    // Both sides are absolute and cleaned, so comparing text is enough: for a.crt in /etc/x the
    // parent is /etc/x again.
    if (QFileInfo(path).path() != base) {
        return QString();
    }
    return path;
}
