#pragma once

#include "app/abstractrunnable.h"

#include <QString>

// "guiSettingsUtility": switches one display setting of the GUI on or off
// from the command line, or prints the option words. Ends with 0, or 1 when
// the switch could not be saved.
class GuiSettingsUtilityRunnable : public AbstractRunnable
{
public:
    GuiSettingsUtilityRunnable(const QString& applicationName, const QString& option);
    int run() override;

    // Each gives 0 once the change is saved, else 1 (said on the error
    // output).
    int setEnableOpenGL(bool enable);
    int enableAccessibility(bool enable);
    int setHighDpi(bool enable);
    // To the debug log and to standard output.
    int printHelp();
    static QString getOptionsDescriptionPrettyPrint();

    static const QString DISABLE_OPENGL;
    static const QString ENABLE_OPENGL;
    static const QString ENABLE_ACCESSIBILITY;
    static const QString DISABLE_ACCESSIBILITY;
    static const QString ENABLE_HIGH_DPI;
    static const QString DISABLE_HIGH_DPI;
    static const QString HELP;

private:
    QString m_applicationName;
    QString m_option;
};
