/*
 * Chooses a style sheet's resource path by theme and reads it into a string.
 */
#include "dialogstylesheet.h"

#include "model/guisettings.h"

#include <QFile>

const QString DialogStyleSheet::MODERN_DIALOGS = QStringLiteral(":/resources/ModernDialogs.qss");

QString DialogStyleSheet::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

QString DialogStyleSheet::forTheme(const QString& classicPath)
{
    // The theme is asked for on every call, and nothing is cached here.
    const bool classic = GuiSettings().showTheme() == GuiSettings::CLASSIC_THEME;
    return read(classic ? classicPath : MODERN_DIALOGS);
}
