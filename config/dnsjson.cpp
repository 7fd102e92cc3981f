/*
 * Holds one JSON document of host names and their addresses, loaded from the installed
 * configuration or from the local cache. A refresh works on the object in memory: updateDnsList()
 * changes one host, updateLastModifiedTimestamp() sets the stamp, and neither reaches the disk
 * until saveToLocalCache() is called. Saving goes through a temporary file next to the cache,
 * which is then renamed over it. Lookups read the same object, so they see changes that are not
 * saved yet.
 */
#include "dnsjson.h"

#include "config/backendsettings.h"
#include "config/boundedfile.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cstdio>
#include <unistd.h>

const QString DnsJson::DNS_FILE = QStringLiteral("dns.json");
const QString DnsJson::LOCAL_DNS_FILE = QStringLiteral("dns_local.json");
const QString DnsJson::TEMP_SUFFIX = QStringLiteral(".temp");
const QString DnsJson::JSON_RESOLVE = QStringLiteral("resolve");
const QString DnsJson::JSON_LAST_UPDATE = QStringLiteral("last-update");

namespace {
void cannotRead(const QString& name)
{
    qDebug().noquote()
        << QStringLiteral("DnsJson: Can not open %1 in ReadOnly mode, fallback IPs are not available").arg(name);
}

DnsJson load(const QFileInfo& info, const QString& name)
{
    // An empty QFileInfo is how the two path functions say that there is no location. It has to be
    // caught here, before it is turned into an absolute path.
    if (info.filePath().isEmpty()) {
        cannotRead(name);
        return DnsJson();
    }
    QFile file(info.absoluteFilePath());
    return DnsJson(DnsJson::readFile(file));
}

void cannotWrite(const QString& name)
{
    qDebug().noquote() << QStringLiteral("DnsJson: Can not open %1 in Write mode, IPs can not be refreshed").arg(name);
}
} // namespace

DnsJson::DnsJson(const QByteArray& data)
{
    init(data);
}

void DnsJson::init(const QByteArray& data)
{
    // Text that does not parse gives a null document, whose object() is empty; a top-level array
    // ends up the same way. Earlier content is replaced in each case.
    json = QJsonDocument::fromJson(data).object();
}

QFileInfo DnsJson::getDnsjsonFileInfo()
{
    const BackendSettings settings;
    if (!settings.hasConfigDir()) {
        return QFileInfo();
    }
    const QDir dir = settings.configDir();
    // A relative directory would be resolved against the working directory, so it is treated like
    // a missing one.
    return dir.isAbsolute() ? QFileInfo(dir, DNS_FILE) : QFileInfo();
}

QFileInfo DnsJson::getLocalDnsjsonFileInfo()
{
    // Without a cache location cacheDir() is the empty path, which QDir
    // takes for the working directory.
    const QDir dir = BackendSettings().cacheDir();
    return dir.isAbsolute() ? QFileInfo(dir, LOCAL_DNS_FILE) : QFileInfo();
}

DnsJson DnsJson::getDefaultDnsJson()
{
    return load(getDnsjsonFileInfo(), DNS_FILE);
}

DnsJson DnsJson::getLocalDnsCache()
{
    return load(getLocalDnsjsonFileInfo(), LOCAL_DNS_FILE);
}

QByteArray DnsJson::readFile(QFile& file)
{
    // Only the name of the QFile is used. The caller need not open it, and its read position plays
    // no part.
    const std::optional<QByteArray> content = BoundedFile::read(file.fileName(), READ_LIMIT);
    if (!content) {
        cannotRead(file.fileName());
        return QByteArray();
    }
    return *content;
}

bool DnsJson::isLocalDNSCachePresent()
{
    const QFileInfo info = getLocalDnsjsonFileInfo();
    return !info.filePath().isEmpty() && info.exists();
}

bool DnsJson::cleanLocalDNSCache()
{
    const QFileInfo info = getLocalDnsjsonFileInfo();
    // No location and no file both count as success, because the result tells whether the cache is
    // gone, not whether something was deleted.
    if (info.filePath().isEmpty() || !info.exists()) {
        return true;
    }
    return QFile::remove(info.absoluteFilePath());
}

bool DnsJson::purgeDNSCacheIfNecessary()
{
    return cleanLocalDNSCache();
}

QList<QHostAddress> DnsJson::resolve(const QString& host) const
{
    QHostAddress literal;
    // Tried before the document, so an entry stored under a literal address is not consulted.
    if (literal.setAddress(host)) {
        return { literal };
    }
    QList<QHostAddress> addresses;
    // A missing key or a value of the wrong type turns into an empty object or array at each step,
    // so an unknown host gives an empty list without further checks.
    const QJsonArray list = json.value(JSON_RESOLVE).toObject().value(host).toArray();
    for (const QJsonValue& element : list) {
        QHostAddress address;
        if (element.isString() && address.setAddress(element.toString())) {
            addresses.append(address);
        }
    }
    return addresses;
}

void DnsJson::updateDnsList(const QString& host, const QList<QHostAddress>& addresses)
{
    // toObject() returns a copy, so the changed object has to be put back under its key below or
    // the update would be lost.
    QJsonObject resolveObject = json.value(JSON_RESOLVE).toObject();
    if (addresses.isEmpty()) {
        resolveObject.remove(host);
    } else {
        QJsonArray list;
        for (const QHostAddress& address : addresses) {
            list.append(address.toString());
        }
        resolveObject.insert(host, list);
    }
    json.insert(JSON_RESOLVE, resolveObject);
    qDebug().noquote() << QStringLiteral("DnsJson: ") + host + QStringLiteral(" refreshed. IPs found: ")
            + QString::number(addresses.size());
}

QDateTime DnsJson::lastUpdate() const
{
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    if (!json.contains(JSON_LAST_UPDATE)) {
        return epoch;
    }
    // Text without a zone is read as local time. The stamp written by
    // updateLastModifiedTimestamp() ends in Z and is read back as UTC.
    const QDateTime parsed = QDateTime::fromString(json.value(JSON_LAST_UPDATE).toString(), Qt::ISODate);
    // A stamp that cannot be read counts as never refreshed, so the next
    // refresh is not put off by it.
    return parsed.isValid() ? parsed : epoch;
}

void DnsJson::updateLastModifiedTimestamp()
{
    // Qt::ISODate has no fraction, so the stamp is accurate to the second.
    json.insert(JSON_LAST_UPDATE, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

void DnsJson::saveToLocalCache() const
{
    const QFileInfo target = getLocalDnsjsonFileInfo();
    if (target.filePath().isEmpty()) {
        cannotWrite(LOCAL_DNS_FILE + TEMP_SUFFIX);
        return;
    }
    const QString targetPath = target.absoluteFilePath();
    QFile temp(targetPath + TEMP_SUFFIX);
    if (temp.exists()) {
        // A temporary file may remain from a save that was interrupted; it is deleted so that this
        // one starts with a new file.
        temp.remove();
    }
    if (!temp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cannotWrite(temp.fileName());
        return;
    }
    const QByteArray data = getCurrentData();
    // A short write counts as a failure. flush() hands Qt's buffer to the system first, since
    // fsync() can only cover data that has left the process.
    bool written = temp.write(data) == data.size() && temp.flush();
    // On disk before it takes the old cache's place.
    written = written && ::fsync(temp.handle()) == 0;
    temp.close();
    // close() returns nothing, so a failure while closing shows only in error(). It is checked
    // before the rename, while the old cache is still in place.
    written = written && temp.error() == QFileDevice::NoError;
    if (!written) {
        qDebug().noquote() << QStringLiteral("DnsJson: Can not write %1, IPs can not be refreshed").arg(temp.fileName());
        temp.remove();
        return;
    }
    // rename() replaces the old cache in one step: there is always either
    // the old or the new file, never none and never a partial one.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(targetPath).constData()) != 0) {
        qDebug().noquote() << QStringLiteral("DnsJson: Can not rename %1 into %2").arg(temp.fileName(), targetPath);
        temp.remove();
        return;
    }
    qDebug().noquote() << QStringLiteral("IPs refreshed: %1").arg(targetPath);
}

QByteArray DnsJson::getCurrentData() const
{
    return QJsonDocument(json).toJson(QJsonDocument::Indented);
}
