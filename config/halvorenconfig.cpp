#include "halvorenconfig.h"

#include "configzip.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString CONFIG_DIR_KEY = QStringLiteral("config/configDir");

bool isOwnConfigDirectory(const QString& path)
{
    const QString own = ConfigZip::installDirectory();
    if (own.isEmpty()) {
        return false;
    }
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(own).canonicalFilePath();
}
} // namespace

bool HalvorenConfig::hasValidConfig()
{
    const QString path = QSettings().value(CONFIG_DIR_KEY).toString();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void HalvorenConfig::remove()
{
    QSettings settings;
    const QString path = settings.value(CONFIG_DIR_KEY).toString();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return;
    }
    if (isOwnConfigDirectory(path)) {
        // A failed deletion is not fatal: the keys are forgotten anyway and
        // the next install replaces the tree.
        QDir(QFileInfo(path).canonicalFilePath()).removeRecursively();
    } else {
        qWarning() << "HalvorenConfig/remove: not deleting" << path
                   << "as it is not the application's configuration directory";
    }
    settings.beginGroup(QStringLiteral("config"));
    settings.remove(QStringLiteral("configDir"));
    settings.remove(QStringLiteral("version"));
    settings.remove(QStringLiteral("md5sum"));
    settings.endGroup();
    settings.sync();
}
