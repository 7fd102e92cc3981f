#pragma once

// Checks shared by the targets of the configuration's JSON server files.

#include "config/configfilename.h"
#include "config/serverfilejson.h"
#include "support/appfuzz.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Fuzz {

// The cities the file names, and a few it does not.
inline QList<QPair<QString, QString>> citiesOf(const QByteArray& json)
{
    QList<QPair<QString, QString>> cities = ServerFileJson::cities(ServerFileJson::parse(json));
    cities.append({QStringLiteral("USA"), QStringLiteral("New York")});
    cities.append({QString(), QString()});
    return cities;
}

inline void checkPorts(const QList<int>& ports, const char* what)
{
    for (int port : ports)
        FUZZ_CHECK(port >= 1 && port <= 65535, std::string(what) + " port " + std::to_string(port));
}

// Host names reach engine command lines.
inline void checkHosts(const QStringList& hosts, const char* what)
{
    for (const QString& host : hosts)
        FUZZ_CHECK(!host.startsWith(QLatin1Char('-')), std::string(what) + " host " + host.toStdString());
}

} // namespace Fuzz
