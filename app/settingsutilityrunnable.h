#pragma once

#include "app/abstractrunnable.h"

#include <QString>

class Settings;

// "settings": repairs the permissions of the back end's settings file
// ("rewrite") or resets the back end's settings ("reset"). Any other word
// logs the valid ones. A change that is not saved ends with 1 and one line
// on the error output.
class SettingsUtilityRunnable : public AbstractRunnable
{
public:
    SettingsUtilityRunnable(const QString& applicationName, const QString& option);
    int run() override;

    int recoverWriteablePermission();
    int reset();
    int printHelp();

    // "rewrite|reset", the value name of the option.
    static QString getOptions();
    // The description of the option, one line per word.
    static QString getOptionsDescriptionPrettyPrint();

    // 0 when what `settings` holds pending is saved; else 1, said on the
    // error output with the file's name, for the utilities of the command
    // line.
    static int saved(Settings& settings);
    static int notSaved(const QString& fileName);

    static const QString REWRITE_CONFIGURATION_FILE;
    static const QString RESET;

private:
    QString m_applicationName;
    QString m_option;
};
