/*
 * Reads the JSON files of an installed configuration and gives their readers tolerant access to
 * the contents. Loading ends in a root object, which the other functions take as an argument,
 * since nothing is kept between calls. A missing level or a value of the wrong type turns into an
 * empty object or list along the way, so callers need no checks of their own. Entries of host and
 * port lists that must not be used are logged and left out, while the remaining ones keep their
 * order.
 */
#include "serverfilejson.h"

#include "config/boundedfile.h"
#include "config/zip_archive.h"
#include "model/settings.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
void logUnreadable(bool warn, const QString& message)
{
    if (warn) {
        qWarning().noquote() << message;
    } else {
        qDebug().noquote() << message;
    }
}
} // namespace

QJsonObject ServerFileJson::load(const QDir& dir, const QString& fileName, bool warn)
{
    const QString path = dir.absoluteFilePath(fileName);
    // An installed member is never larger than the archive lets it be.
    const std::optional<QByteArray> content = BoundedFile::read(path, zip_archive::MAX_MEMBER_SIZE);
    // An unreadable file and one without content differ here: the first is logged, the second goes
    // to the parser and silently gives an empty object.
    if (!content) {
        logUnreadable(warn, QStringLiteral("FATAL: can not read ") + path);
        return QJsonObject();
    }
    return parse(*content);
}

QJsonObject ServerFileJson::load(const Settings& settings, const QString& fileName, bool warn)
{
    // Checked before configDir() is used, so no path is built from a directory that is not set;
    // the message can therefore name just the file.
    if (!settings.hasConfigDir()) {
        logUnreadable(warn, QStringLiteral("FATAL: can not read ") + fileName);
        return QJsonObject();
    }
    return load(settings.configDir(), fileName, warn);
}

QJsonObject ServerFileJson::parse(const QByteArray& json)
{
    // Invalid text gives a null document, and object() of that, or of a document whose root is an
    // array, is empty.
    return QJsonDocument::fromJson(json).object();
}

QJsonObject ServerFileJson::city(const QJsonObject& root, const QString& countryCode, const QString& city)
{
    return root.value(QStringLiteral("serverSites")).toObject().value(countryCode).toObject().value(city).toObject();
}

bool ServerFileJson::hasCity(const QJsonObject& root, const QString& countryCode, const QString& city)
{
    const QJsonObject country = root.value(QStringLiteral("serverSites")).toObject().value(countryCode).toObject();
    // Looks at the member itself because city() cannot tell a missing city from an empty one: {}
    // counts as present, null does not.
    return country.contains(city) && !country.value(city).isNull();
}

QStringList ServerFileJson::texts(const QJsonValue& value)
{
    QStringList texts;
    if (value.isString()) {
        texts.append(value.toString());
    } else {
        for (const QJsonValue& element : value.toArray()) {
            // Going through QVariant keeps numbers as text, so 5 becomes "5"; a null, an array or
            // an object inside the list becomes an empty text and stays in the result.
            texts.append(element.toVariant().toString());
        }
    }
    return texts;
}

QStringList ServerFileJson::hostNames(const QJsonValue& value, const QString& invalidMessage)
{
    QStringList hosts = texts(value);
    // The predicate logs as it decides, and true means remove. A leading hyphen is what marks an
    // option on a command line: "-v" goes, "a-v" stays.
    hosts.removeIf([&invalidMessage](const QString& host) {
        if (!host.startsWith(QLatin1Char('-'))) {
            return false;
        }
        qWarning().noquote() << invalidMessage << host;
        return true;
    });
    return hosts;
}

QList<int> ServerFileJson::ports(const QJsonValue& value, const QString& invalidMessage)
{
    QList<int> ports;
    for (const QJsonValue& element : value.toArray()) {
        // Anything but a whole number in the 32-bit range reads as 0.
        const int port = element.toInt(0);
        // The fallback 0 lies outside the range, so one test catches wrong types and wrong numbers
        // alike: [443, "80", 70000] gives 443 and two warnings.
        if (port >= 1 && port <= 65535) {
            ports.append(port);
        } else {
            qWarning().noquote() << invalidMessage;
        }
    }
    return ports;
}

QList<QPair<QString, QString>> ServerFileJson::cities(const QJsonObject& root)
{
    QList<QPair<QString, QString>> result;
    const QJsonObject countries = root.value(QStringLiteral("serverSites")).toObject();
    // QJsonObject keeps its keys in ascending order.
    for (const QString& countryCode : countries.keys()) {
        for (const QString& city : countries.value(countryCode).toObject().keys()) {
            result.append({countryCode, city});
        }
    }
    return result;
}
