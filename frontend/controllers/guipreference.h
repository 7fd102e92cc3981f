#pragma once

#include "model/guisettings.h"

#include <QMetaType>
#include <QString>

// The item value of the theme box.
class GuiPreference
{
public:
    GuiPreference() = default;
    explicit GuiPreference(GuiSettings::Theme theme)
        : m_theme(theme)
    {
    }
    // "Modern" for 2, "Classic" for anything else.
    QString getDisplayName() const;
    GuiSettings::Theme getTheme() const { return m_theme; }

private:
    GuiSettings::Theme m_theme = GuiSettings::CLASSIC_THEME;
};

// The item value of the tray-theme box.
class GuiTrayPreference
{
public:
    GuiTrayPreference() = default;
    explicit GuiTrayPreference(GuiSettings::TrayTheme theme)
        : m_trayTheme(theme)
    {
    }
    ~GuiTrayPreference() {}
    // "Classic" for 1, "Modern" for anything else.
    QString getTrayDisplayName() const;
    GuiSettings::TrayTheme getTrayTheme() const { return m_trayTheme; }

private:
    GuiSettings::TrayTheme m_trayTheme = GuiSettings::MODERN_TRAY_THEME;
};

Q_DECLARE_METATYPE(GuiPreference)
Q_DECLARE_METATYPE(GuiTrayPreference)
