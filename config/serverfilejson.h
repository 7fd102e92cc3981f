#pragma once

#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Settings;

// What the readers of the JSON files of the installed configuration
// ("config5.json" and the per-tunnel server files "openconnect.json",
// "wireguard.json", "wstunnel.json") share: loading, the city look-up under
// "serverSites" and the reading of their lists.
class ServerFileJson
{
public:
    ServerFileJson() = delete;

    // The root object of the file in `dir`, or an empty object. A file that
    // cannot be opened is logged at the level given; invalid JSON is not. A
    // file larger than any installed member is not read.
    static QJsonObject load(const QDir& dir, const QString& fileName, bool warn);
    // The same from the installed configuration directory; with none
    // installed the file counts as unreadable (rather than being looked up
    // in the working directory).
    static QJsonObject load(const Settings& settings, const QString& fileName, bool warn);
    // The root object of the text, or an empty object.
    static QJsonObject parse(const QByteArray& json);

    // The city's object; empty when any level is missing or not an object.
    static QJsonObject city(const QJsonObject& root, const QString& countryCode, const QString& city);
    // Every country code and city under "serverSites": countries, then
    // their cities, each in ascending order.
    static QList<QPair<QString, QString>> cities(const QJsonObject& root);
    // The city's member exists and is not null.
    static bool hasCity(const QJsonObject& root, const QString& countryCode, const QString& city);

    // The elements as text; a lone string counts as a list of one.
    static QStringList texts(const QJsonValue& value);
    // Host names of servers. They reach engine command lines, so a name
    // that an engine could take for an option is logged and skipped.
    static QStringList hostNames(const QJsonValue& value, const QString& invalidMessage);
    // The elements that are ports (1..65535); each other element is logged
    // at warning level with the message given.
    static QList<int> ports(const QJsonValue& value, const QString& invalidMessage);
};
