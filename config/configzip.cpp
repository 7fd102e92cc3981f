/*
 * Checks a configuration archive against its MD5 and installs it as the application's "configs"
 * directory. execute() runs the steps in a fixed order: digest, staging directory beside the
 * installed tree, unpacking, carrying over earlier files, swap by rename, and last the settings
 * keys. A digest mismatch returns false before the disk is touched, while a failure in a later
 * step throws ConfigZipWriteException. The version recorded at the end is the one
 * ConfigTxt::isNewVersion() compares with.
 */
#include "configzip.h"

#include "model/savefilecommit.h"
#include "model/settings.h"
#include "zip_archive.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
const QString CONFIGS = QStringLiteral("configs");

[[noreturn]] void fail(const QString& message)
{
    qDebug() << "ConfigZip/execute:" << message;
    throw ConfigZipWriteException(message);
}

// Leftovers of an install that was cut short (staging or replaced trees).
void removeLeftovers(const QDir& parent)
{
    // These patterns must match the names given to the temporary directories in execute() and
    // swapIn(). They also match a staging directory in use, so this may only run before one is
    // created.
    const QStringList patterns { CONFIGS + QStringLiteral(".new-*"), CONFIGS + QStringLiteral(".old-*") };
    for (const QString& name : parent.entryList(patterns, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QDir(parent.absoluteFilePath(name)).removeRecursively();
    }
}
} // namespace

ConfigZip::ConfigZip(const QByteArray& archive, const QString& md5, int version)
    : m_archive(archive)
    , m_md5(md5)
    , m_version(version)
{
}

QString ConfigZip::installDirectory()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (location.isEmpty()) {
        return QString();
    }
    return location + QLatin1Char('/') + CONFIGS;
}

bool ConfigZip::execute()
{
    qDebug() << "ConfigZip/execute: archive size" << m_archive.size() << "bytes";

    // toHex() writes lower-case digits and the comparison is exact, so the expected digest has to
    // be in lower case as well.
    const QString actual = QString::fromLatin1(QCryptographicHash::hash(m_archive, QCryptographicHash::Md5).toHex());
    if (actual != m_md5) {
        qDebug() << "ConfigZip/execute: MD5 check failed, keeping current config!";
        qDebug() << "ConfigZip/execute: expected: " << m_md5;
        qDebug() << "ConfigZip/execute: actual:   " << actual;
        return false;
    }

    const QString path = installDirectory();
    if (path.isEmpty()) {
        fail(QStringLiteral("Can not determine path to a writeable data location"));
    }
    // On a first install this creates an empty tree, which gives the later steps something to
    // list, take permissions from and rename away.
    if (!QDir().mkpath(path)) {
        fail(QStringLiteral("Can not create ") + path);
    }
    QDir installed;
    if (!installed.cd(path)) {
        fail(QStringLiteral("Can not cd into ") + path);
    }
    qDebug() << "ConfigZip/execute: configsDir=" << installed.absolutePath();

    // The archive is unpacked beside the installed tree and swapped in
    // whole, so a failure half way leaves the installed configuration as
    // it was.
    QDir parent(installed.absolutePath());
    parent.cdUp();
    removeLeftovers(parent);
    QTemporaryDir staging(parent.absoluteFilePath(CONFIGS + QStringLiteral(".new-XXXXXX")));
    if (!staging.isValid()) {
        fail(QStringLiteral("Can not create ") + staging.path());
    }
    // QTemporaryDir creates its directory for the owner alone. Since this directory becomes the
    // installed one, it takes over the permissions of the tree it replaces.
    QFile::setPermissions(staging.path(), QFileInfo(installed.absolutePath()).permissions());

    unpackInto(QDir(staging.path()));
    keepEarlierFiles(installed, QDir(staging.path()));
    swapIn(installed, staging.path());
    // Until here an exception lets the destructor delete the staging tree. After the swap that
    // tree is the installed one and its old name is gone, so there is nothing left to clean up.
    staging.setAutoRemove(false);

    // The keys go last: they only ever name a complete install.
    record(installed);
    return true;
}

void ConfigZip::unpackInto(const QDir& staging) const
{
    try {
        const zip_archive archive(m_archive);
        for (const zip_file& member : archive.files) {
            qDebug() << "unpacking " << member.name;
            const QByteArray content = archive.get_file_data(member);
            const QString target = staging.absoluteFilePath(member.name);
            // QSaveFile writes to a temporary file and gives it the target name only on commit, so
            // a failed write leaves no partial member under its real name.
            QSaveFile file(target);
            if (!file.open(QIODevice::WriteOnly)) {
                qDebug() << "FATAL: Can not open file for writing: " << target << " - Error: " << file.error();
                throw ConfigZipWriteException(QStringLiteral("FATAL: Can not open file for writing: ") + target);
            }
            // A file that is not committed whole is a failed write too.
            if (!commitWhole(file, content)) {
                qDebug() << "FATAL: Can not write to file: " << target << " - Error: " << file.error();
                throw ConfigZipWriteException(QStringLiteral("FATAL: Can not write to file: ") + target);
            }
        }
    } catch (const zip_exception&) {
        qDebug() << "FATAL: Can not unzip the data";
        throw ConfigZipWriteException(QStringLiteral("FATAL: Can not unzip the data"));
    }
}

// Files of earlier installs that the new archive does not hold stay.
void ConfigZip::keepEarlierFiles(const QDir& installed, const QDir& staging) const
{
    // Only regular files directly in the installed directory are carried over; subdirectories and
    // symbolic links are not.
    const QFileInfoList earlier = installed.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : earlier) {
        const QString target = staging.absoluteFilePath(info.fileName());
        // The archive's copy wins. With a and b installed and an archive of b and c, the result is
        // the old a and the new b and c.
        if (QFileInfo::exists(target)) {
            continue;
        }
        if (!QFile::copy(info.absoluteFilePath(), target)) {
            fail(QStringLiteral("FATAL: Can not write to file: ") + target);
        }
    }
}

void ConfigZip::swapIn(const QDir& installed, const QString& staging) const
{
    const QString path = installed.absolutePath();
    QDir parent(path);
    parent.cdUp();
    // A unique name for the tree being replaced, removed once the new one
    // is in place.
    QTemporaryDir old(parent.absoluteFilePath(CONFIGS + QStringLiteral(".old-XXXXXX")));
    // The directory is created just to obtain an unused name, then removed so that the installed
    // tree can be renamed to it.
    if (!old.isValid() || !QDir().rmdir(old.path())) {
        fail(QStringLiteral("Can not create ") + old.path());
    }
    old.setAutoRemove(false);
    if (!QDir().rename(path, old.path())) {
        fail(QStringLiteral("Can not replace ") + path);
    }
    // Between the two renames nothing exists under the installed path. If the second one fails,
    // the old tree is moved back before the exception leaves.
    if (!QDir().rename(staging, path)) {
        QDir().rename(old.path(), path);
        fail(QStringLiteral("Can not replace ") + path);
    }
    // The result is not checked: the new tree is already in place, and whatever remains here is
    // picked up by removeLeftovers() on the next install.
    QDir(old.path()).removeRecursively();
}

void ConfigZip::record(const QDir& installed) const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("config"));
    // The path is the same before and after the swap, so it now leads to the new tree.
    settings.setValue(QStringLiteral("configDir"), installed.absolutePath());
    settings.setValue(QStringLiteral("version"), m_version);
    settings.setValue(QStringLiteral("md5sum"), m_md5);
    settings.endGroup();
    // Only a write that did not land fails the record; the settings file's
    // unreadable lines, which QSettings keeps as a format error, do not.
    if (!Settings::syncStore(settings)) {
        fail(QStringLiteral("Can not record the installed configuration in the settings"));
    }
}
