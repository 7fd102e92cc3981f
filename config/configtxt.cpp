/*
 * Splits the one-line version file into version, digest and archive address, and compares that
 * version with the one recorded in the settings. The constructor only stores the text, so
 * execute() has to run before the getters or isNewVersion() mean anything.
 */
#include "configtxt.h"

#include <QDebug>
#include <QList>
#include <QSettings>

ConfigTxt::ConfigTxt(const QByteArray& text)
    : m_text(text)
{
}

void ConfigTxt::execute()
{
    m_version = 0;
    m_md5sum.clear();
    m_url.clear();

    // split() keeps empty fields: "7**host" still gives three and passes this count, while "7*abc"
    // gives two and is refused.
    const QList<QByteArray> fields = m_text.split('*');
    if (fields.size() != 3) {
        qDebug() << "config.txt must have exactly 3 fields" << m_text;
        throw CanNotParseConfigTxtException(QStringLiteral("config.txt must have exactly 3 fields"));
    }

    bool ok = false;
    const int version = fields.at(0).toInt(&ok, 10);
    if (!ok) {
        qDebug() << "Error parsing version: " << fields.at(0);
        throw CanNotParseConfigTxtException(
            QStringLiteral("Invalid version: %1").arg(QString::fromUtf8(fields.at(0))));
    }
    m_version = version;

    m_md5sum = QString::fromUtf8(fields.at(1));

    const QString address = QString::fromUtf8(fields.at(2));
    QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid()) {
        qDebug() << "Error parsing url to config.zip: " << address;
        throw CanNotParseConfigTxtException(QStringLiteral("Invalid URL to config.zip: %1").arg(address));
    }
    // The archive is only ever fetched over TLS, whatever the line says.
    url.setScheme(QStringLiteral("https"));
    m_url = url;
}

bool ConfigTxt::isNewVersion() const
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("config"));
    bool ok = false;
    // A missing key reads as 0, so with nothing recorded a version of 1 or more is new. With 41
    // recorded, 42 is new, but 41 and 40 are not.
    const int installed = settings.value(QStringLiteral("version"), 0).toInt(&ok);
    settings.endGroup();

    if (!ok) {
        qDebug() << "Can not read current version, triggering download of config.zip";
        return true;
    }
    if (installed < m_version) {
        qDebug() << QStringLiteral("Detected version increment (%1 > %2), triggering download of config.zip")
                        .arg(m_version)
                        .arg(installed);
        return true;
    }
    qDebug() << "No new config.zip version available";
    return false;
}
