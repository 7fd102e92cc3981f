/*
 * Carries out one settings command and turns its outcome into an exit status. run() picks the
 * action by comparing the option with the two known words, and both actions open their own
 * BackendSettings. Failures to write come together in notSaved(), which supplies the message and
 * status 1; saved() is the shared way there for a change that still has to be written.
 */
#include "settingsutilityrunnable.h"

#include "config/backendsettings.h"

#include <QDebug>
#include <QFile>

#include <cstdio>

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
    // The comparison is exact, so an empty option or "Reset" lands here too.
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
    return notSaved(settings.fileName());
}

int SettingsUtilityRunnable::reset()
{
    BackendSettings settings;
    // Checked before clear(), so a file that cannot be written ends the run with the settings
    // untouched.
    if (!settings.isPreferenceFileWritable()) {
        qDebug().noquote() << "Settings file is not writable. Please try the following option:"
                           << REWRITE_CONFIGURATION_FILE;
        return notSaved(settings.fileName());
    }
    qDebug() << "Settings resetted.";
    settings.clear();
    // The status depends on save(), not on clear(): a write that fails at this point still ends
    // with 1.
    return saved(settings);
}

int SettingsUtilityRunnable::saved(Settings& settings)
{
    return settings.save() ? 0 : notSaved(settings.fileName());
}

int SettingsUtilityRunnable::notSaved(const QString& fileName)
{
    // On the error output whatever the log handler: the run's only other
    // word is its status.
    std::fprintf(stderr, "Halvoren could not write its settings file %s: nothing was changed.\n",
                 QFile::encodeName(fileName).constData());
    std::fflush(stderr);
    return 1;
}

int SettingsUtilityRunnable::printHelp()
{
    qDebug().noquote() << "Settings utility unknown option. Valid options are:" << getOptions();
    // An unknown word changes nothing and ends with status 0.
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
