#include "localconfigsource.h"

#include "configtxt.h"
#include "configzip.h"
#include "halvorenconfig.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QVariant>

#include <optional>
#include <utility>

namespace {

// One installed file as the install left it.
struct ShippedConfigFileStamp
{
    QString name;
    qint64 size = 0;
    QDateTime modified;
    QDateTime changed;

    bool operator==(const ShippedConfigFileStamp&) const = default;
};

// What an install of the shipped archive left behind: the "config" keys
// and every file of the install directory.
struct ShippedConfigInstall
{
    QString configDir;
    QVariant version;
    QString md5sum;
    QList<ShippedConfigFileStamp> files;

    bool operator==(const ShippedConfigInstall&) const = default;
};

// The state of the installed configuration as it is now.
ShippedConfigInstall currentShippedConfigInstall()
{
    ShippedConfigInstall state;
    QSettings settings;
    settings.beginGroup(QStringLiteral("config"));
    state.configDir = settings.value(QStringLiteral("configDir")).toString();
    state.version = settings.value(QStringLiteral("version"));
    state.md5sum = settings.value(QStringLiteral("md5sum")).toString();
    settings.endGroup();
    if (state.configDir.isEmpty()) {
        return state;
    }
    const QFileInfoList entries =
        QDir(state.configDir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        state.files.append({entry.fileName(), entry.size(), entry.lastModified(),
                            entry.fileTime(QFileDevice::FileMetadataChangeTime)});
    }
    return state;
}

// The last install of the shipped archive in this process, with the MD5
// of its line; empty when there was none or it was already relied on.
std::optional<ShippedConfigInstall> g_lastShippedConfigInstall;

} // namespace

void LocalConfigSource::execute()
{
    qDebug() << "LocalConfigSource/execute";

    QFile txtFile(QStringLiteral(":/config/default.txt"));
    if (!txtFile.open(QIODevice::ReadOnly)) {
        qDebug() << "FATAL: Can not read default config.txt";
        return;
    }
    ConfigTxt configTxt(txtFile.readAll());
    try {
        configTxt.execute();
    } catch (const CanNotParseConfigTxtException&) {
        qDebug() << "FATAL: Could not parse bundled config.txt";
        return;
    }

    if (HalvorenConfig::hasValidConfig() && !configTxt.isNewVersion()) {
        return;
    }

    // The command line installs the shipped archive just before the back
    // end starts and asks for the same again: the same archive over the
    // untouched result of the first copy would change nothing.
    const std::optional<ShippedConfigInstall> earlier = std::exchange(g_lastShippedConfigInstall, std::nullopt);
    if (earlier && earlier->md5sum == configTxt.getMd5sum() && *earlier == currentShippedConfigInstall()) {
        qDebug() << "LocalConfigSource/execute: the shipped configuration installed at this start is in place";
        return;
    }

    QFile zipFile(QStringLiteral(":/config/default.zip"));
    if (!zipFile.open(QIODevice::ReadOnly)) {
        qDebug() << "FATAL: Could not open bundled config.zip";
        return;
    }
    try {
        // Recorded as version 0, so any version the service offers is newer.
        if (ConfigZip(zipFile.readAll(), configTxt.getMd5sum(), 0).execute()) {
            g_lastShippedConfigInstall = currentShippedConfigInstall();
        }
    } catch (const ConfigZipWriteException& e) {
        qDebug() << "FATAL: Could not parse bundled config.zip. Error: " << e.toString();
    }
}
