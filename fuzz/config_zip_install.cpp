// Installing a configuration archive. Input: a version byte, then members
// as "name\ncontent\0" (the first bit of the version byte picks stored or
// deflated members, a name of "!" takes the rest as a raw archive). Nothing
// is written outside the configuration directory and the settings file; a
// failed install leaves the installed configuration as it was; a
// successful one holds exactly the archive's members over the earlier files.

#include "config/configzip.h"
#include "support/appfuzz.h"
#include "tools/zipwriter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QStandardPaths>

#include <algorithm>

namespace {

QMap<QString, QByteArray> installedFiles(const QString& directory)
{
    QMap<QString, QByteArray> files;
    const QDir dir(directory);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        QFile file(dir.filePath(name));
        FUZZ_CHECK(QFileInfo(file).isFile(), "not a plain file in the configuration: " + name.toStdString());
        FUZZ_CHECK(file.open(QIODevice::ReadOnly), "unreadable: " + name.toStdString());
        files.insert(name, file.readAll());
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = Fuzz::initApplication();
    Fuzz::Input input(data, size);
    const uint8_t header = input.byte();

    QByteArray archive;
    QMap<QString, QByteArray> members;
    bool raw = false;
    ZipWriter writer;
    try {
        while (!input.empty()) {
            const QByteArray name = Fuzz::toBytes(input.until('\n'));
            if (name == "!") {
                archive = Fuzz::toBytes(input.rest());
                raw = true;
                break;
            }
            const QByteArray content = Fuzz::toBytes(input.until('\0'));
            writer.add(name, content, (header & 1) ? ZipWriter::Stored : ZipWriter::Deflated);
            // A member's name ends at a NUL byte, and lands where its path
            // leads inside the configuration.
            members.insert(QDir::cleanPath(QString::fromUtf8(name.left(name.indexOf('\0') >= 0 ? name.indexOf('\0') : name.size()))),
                           content);
        }
    } catch (const std::length_error&) {
        return 0;
    }
    if (!raw)
        archive = writer.archive();

    const QString configs = ConfigZip::installDirectory();
    // Its parents are the data location's, not the install's.
    QDir().mkpath(QFileInfo(configs).absolutePath());
    const QString settingsFile = QStringLiteral("config/") + QCoreApplication::organizationName() + QStringLiteral("/")
        + QCoreApplication::applicationName() + QStringLiteral(".conf");
    const QDir home(root);
    const QString configsRelative = home.relativeFilePath(configs);
    const auto outside = [&]() {
        QStringList entries;
        for (const QString& entry : Fuzz::treeOf(root)) {
            if (entry == configsRelative || entry.startsWith(configsRelative + QLatin1Char('/'))
                || entry == settingsFile || settingsFile.startsWith(entry + QLatin1Char('/')))
                continue;
            entries.append(entry);
        }
        return entries;
    };
    const QStringList before = outside();
    const QMap<QString, QByteArray> earlier = installedFiles(configs);

    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex());
    bool installed = false;
    try {
        installed = ConfigZip(archive, md5, header >> 1).execute();
        FUZZ_CHECK(installed, "an archive of the right MD5 was not installed");
    } catch (const ConfigZipWriteException&) {
    }
    QStringList added = outside();
    for (const QString& entry : before)
        added.removeAll(entry);
    FUZZ_CHECK(added.isEmpty(), "written outside the configuration: " + added.join(QLatin1Char(' ')).toStdString());
    const QMap<QString, QByteArray> after = installedFiles(configs);
    if (!installed) {
        FUZZ_CHECK(after == earlier, "a failed install changed the configuration");
        return 0;
    }
    const bool plainNames = std::all_of(members.keyBegin(), members.keyEnd(), [](const QString& name) {
        return !name.contains(QLatin1Char('/')) && name != QLatin1String(".");
    });
    if (!raw && plainNames) {
        QMap<QString, QByteArray> expected = earlier;
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            expected.insert(it.key(), it.value());
        FUZZ_CHECK(after == expected, "the installed files are not the archive's");
    }
    // Keep the installed tree small for the next input.
    if (after.size() > 8)
        QDir(configs).removeRecursively();
    return 0;
}
