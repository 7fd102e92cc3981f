#include "localconfigsource.h"

#include "configtxt.h"
#include "configzip.h"
#include "halvorenconfig.h"

#include <QDebug>
#include <QFile>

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
    QFile zipFile(QStringLiteral(":/config/default.zip"));
    if (!zipFile.open(QIODevice::ReadOnly)) {
        qDebug() << "FATAL: Could not open bundled config.zip";
        return;
    }
    try {
        // Recorded as version 0, so any version the service offers is newer.
        ConfigZip(zipFile.readAll(), configTxt.getMd5sum(), 0).execute();
    } catch (const ConfigZipWriteException& e) {
        qDebug() << "FATAL: Could not parse bundled config.zip. Error: " << e.toString();
    }
}
