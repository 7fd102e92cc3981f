#pragma once

#include "app/abstractrunnable.h"

#include <QString>

// "settings": repairs the permissions of the back end's settings file
// ("rewrite") or resets the back end's settings ("reset"). Any other word
// logs the valid ones.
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

    static const QString REWRITE_CONFIGURATION_FILE;
    static const QString RESET;

private:
    QString m_applicationName;
    QString m_option;
};
