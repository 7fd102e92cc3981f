/*
 * Turns the theme values into fixed, untranslated labels, with a fallback label for each kind.
 */
#include "guipreference.h"

QString GuiPreference::getDisplayName() const
{
    return m_theme == GuiSettings::MODERN_THEME ? QStringLiteral("Modern") : QStringLiteral("Classic");
}

QString GuiTrayPreference::getTrayDisplayName() const
{
    return m_trayTheme == GuiSettings::CLASSIC_TRAY_THEME ? QStringLiteral("Classic") : QStringLiteral("Modern");
}
