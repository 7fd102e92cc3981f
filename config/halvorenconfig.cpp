#include "halvorenconfig.h"

#include "buildkeys.h"
#include "config/backendsettings.h"
#include "configzip.h"
#include "model/salsa20.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <functional>
#include <stdexcept>

const QString HalvorenConfig::STEALTH_PROXIES_FILE = QStringLiteral("configs-stealth-proxies.csv");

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

// Calls `entry` with the number (from 1) and trimmed text of every line of
// the deciphered stealth-proxy list that is an entry. Header lines and
// blank lines are skipped but counted, so the numbers are those of the
// text. Nothing happens when the list cannot be read.
void forEachStealthProxyLine(const std::function<void(int, const QString&)>& entry)
{
    const BackendSettings settings;
    if (!settings.hasConfigDir()) {
        qWarning().noquote() << "WARNING: configDir not set";
        return;
    }
    QFile file(settings.configDir().absoluteFilePath(HalvorenConfig::STEALTH_PROXIES_FILE));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "WARNING: Can't open " + file.fileName();
        return;
    }
    const QByteArray enciphered = file.read(HalvorenConfig::STEALTH_PROXIES_LIMIT + 1);
    file.close();
    if (enciphered.size() > HalvorenConfig::STEALTH_PROXIES_LIMIT) {
        qWarning().noquote() << "WARNING: Can't read " + file.fileName() << "(larger than"
                             << HalvorenConfig::STEALTH_PROXIES_LIMIT << "bytes)";
        return;
    }

    QByteArray text;
    try {
        text = Salsa20::createSalsa20(QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_STEALTH_NONCE_B64)),
                                      QByteArray::fromBase64(QByteArrayLiteral(HALVOREN_STEALTH_KEY_B64)))
                   .crypt(enciphered);
    } catch (const std::invalid_argument&) {
        // The build's pair has the wrong length; the list cannot be read.
        qWarning().noquote() << "WARNING: Can't decipher " + file.fileName();
        return;
    }

    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.toUpper().startsWith(QLatin1String("COUNTRY"))) {
            continue;
        }
        entry(int(i + 1), line);
    }
}

// The line as it may be logged: its password (fifth field) left empty.
QString withoutPassword(const QString& line)
{
    QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() > 4) {
        fields[4].clear();
    }
    return fields.join(QLatin1Char(';'));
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

QList<StealthProxy> HalvorenConfig::getStealthProxies()
{
    QList<StealthProxy> proxies;
    forEachStealthProxyLine([&proxies](int number, const QString& line) {
        const QStringList fields = line.split(QLatin1Char(';'));
        try {
            proxies.append(StealthProxy(fields.value(0), fields.value(1), fields.value(2), fields.value(3),
                                        fields.value(4), fields.value(5)));
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Can't parse %1, line %2: %3; context: %4")
                                        .arg(STEALTH_PROXIES_FILE, QString::number(number),
                                             QString::fromUtf8(e.what()), withoutPassword(line));
        }
    });
    return proxies;
}

StealthProxyInfoList HalvorenConfig::getStealthProxiesInfo()
{
    StealthProxyInfoList infos;
    forEachStealthProxyLine([&infos](int, const QString& line) {
        const QStringList fields = line.split(QLatin1Char(';'));
        infos.append(StealthProxyInfo(fields.value(0), fields.value(1)));
    });
    return infos;
}
