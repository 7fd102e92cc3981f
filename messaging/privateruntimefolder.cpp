#include "privateruntimefolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

const QString PrivateRuntimeFolder::FOLDER_NAME = QStringLiteral("runtime");

bool PrivateRuntimeFolder::isPrivate(const QString& path)
{
    struct stat status = {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode)
        && status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString PrivateRuntimeFolder::fallbackPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QLatin1Char('/') + FOLDER_NAME;
}

QString PrivateRuntimeFolder::path()
{
#ifndef Q_OS_MACOS
    // Without the variable Qt would fall back to a fixed name in the shared
    // temporary folder: not asked at all then.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
#endif
    {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (isPrivate(runtime)) {
            return runtime;
        }
    }
    const QString own = fallbackPath();
    const QByteArray encoded = QFile::encodeName(own);
    if (!QDir().mkpath(QFileInfo(own).path())
        || (::mkdir(encoded.constData(), S_IRWXU) != 0 && errno != EEXIST)) {
        qWarning().noquote() << "Error: the runtime folder cannot be made:" << own;
        return QString();
    }
    struct stat status = {};
    // A folder of ours that others may enter is closed first; anything else
    // (a link, another user's) is never used.
    if (::lstat(encoded.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::chmod(encoded.constData(), S_IRWXU);
    }
    if (!isPrivate(own)) {
        qWarning().noquote() << "Error: the runtime folder is not this user's alone:" << own;
        return QString();
    }
    return own;
}
