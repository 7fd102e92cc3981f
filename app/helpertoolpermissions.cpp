/*
 * Checks the ownership and set-user-id bit of the helper tool in the Helpers folder beside the
 * program's own, and logs a warning when they are not as required.
 */
#include "helpertoolpermissions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

#include <sys/stat.h>

bool file_is_suid(const QString& path)
{
    struct stat status = {};
    // stat follows symbolic links, so the target's owner and mode count; a missing file gives
    // false.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return false;
    }
    return status.st_uid == 0 && status.st_gid == 0 && (status.st_mode & S_ISUID) != 0;
}

QString helperToolPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Kalvix");
}

void init_permissions()
{
    const QString path = helperToolPath();
    if (file_is_suid(path)) {
        return;
    }
    qWarning().noquote() << "Kalvix is not set up:" << path
                         << "must be owned by root and carry the set-user-id bit; privileged steps will fail.";
}
