#include "settingsutilityrunnable.h"

#include "config/backendsettings.h"

#include <QDebug>

const QString SettingsUtilityRunnable::REWRITE_CONFIGURATION_FILE = QStringLiteral("rewrite");
const QString SettingsUtilityRunnable::RESET = QStringLiteral("reset");

SettingsUtilityRunnable::SettingsUtilityRunnable(const QString& applicationName, const QString& option)
    : m_applicationName(applicationName)
    , m_option(option)
{
}

int SettingsUtilityRunnable::run()
{
    qDebug().noquote() << "Settings command line utility for" << m_applicationName;
    if (m_option == REWRITE_CONFIGURATION_FILE) {
        return recoverWriteablePermission();
    }
    if (m_option == RESET) {
        return reset();
    }
    return printHelp();
}

int SettingsUtilityRunnable::recoverWriteablePermission()
{
    BackendSettings settings;
    if (settings.recoverPreferenceFilePermission()) {
        qDebug() << "Settings file recovered.";
        return 0;
    }
    qDebug() << "Settings file recovery failed.";
    return 1;
}

int SettingsUtilityRunnable::reset()
{
    BackendSettings settings;
    if (!settings.isPreferenceFileWritable()) {
        qDebug().noquote() << "Settings file is not writable. Please try the following option:"
                           << REWRITE_CONFIGURATION_FILE;
        return 1;
    }
    qDebug() << "Settings resetted.";
    settings.clear();
    return 0;
}

int SettingsUtilityRunnable::printHelp()
{
    qDebug().noquote() << "Settings utility unknown option. Valid options are:" << getOptions();
    return 0;
}

QString SettingsUtilityRunnable::getOptions()
{
    return REWRITE_CONFIGURATION_FILE + QStringLiteral("|") + RESET;
}

QString SettingsUtilityRunnable::getOptionsDescriptionPrettyPrint()
{
    return QStringLiteral("- ") + REWRITE_CONFIGURATION_FILE
           + QStringLiteral(": load, delete and rewrite the configuration file. It can solve some permission "
                            "problems.\n- ")
           + RESET + QStringLiteral(": reset the settings to default.");
}
