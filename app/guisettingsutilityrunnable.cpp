/*
 * Handles one command-line word for the GUI: run() compares the word with the known options, and
 * the matching setter changes one value in a GuiSettings object of its own and has
 * SettingsUtilityRunnable::saved() turn the outcome into the exit code. Words that match no switch
 * end in printHelp(). No GUI is started on any of these paths. The option constants serve both the
 * comparison and the help text.
 */
#include "guisettingsutilityrunnable.h"

#include "app/settingsutilityrunnable.h"
#include "model/guisettings.h"

#include <QDebug>
#include <QTextStream>

// These words are matched exactly, including upper and lower case: "enableOpenGL" is accepted,
// "enableopengl" ends in the help text.
const QString GuiSettingsUtilityRunnable::DISABLE_OPENGL = QStringLiteral("disableOpenGL");
const QString GuiSettingsUtilityRunnable::ENABLE_OPENGL = QStringLiteral("enableOpenGL");
const QString GuiSettingsUtilityRunnable::ENABLE_ACCESSIBILITY = QStringLiteral("enableAccessibility");
const QString GuiSettingsUtilityRunnable::DISABLE_ACCESSIBILITY = QStringLiteral("disableAccessibility");
const QString GuiSettingsUtilityRunnable::ENABLE_HIGH_DPI = QStringLiteral("enableHighDpi");
const QString GuiSettingsUtilityRunnable::DISABLE_HIGH_DPI = QStringLiteral("disableHighDpi");
const QString GuiSettingsUtilityRunnable::HELP = QStringLiteral("help");

GuiSettingsUtilityRunnable::GuiSettingsUtilityRunnable(const QString& applicationName, const QString& option)
    : m_applicationName(applicationName)
    , m_option(option)
{
}

int GuiSettingsUtilityRunnable::run()
{
    qDebug().noquote() << "Settings command line utility for" << m_applicationName;
    if (m_option == DISABLE_OPENGL) {
        return setEnableOpenGL(false);
    }
    if (m_option == ENABLE_OPENGL) {
        return setEnableOpenGL(true);
    }
    if (m_option == ENABLE_ACCESSIBILITY) {
        return enableAccessibility(true);
    }
    if (m_option == DISABLE_ACCESSIBILITY) {
        return enableAccessibility(false);
    }
    if (m_option == ENABLE_HIGH_DPI) {
        return setHighDpi(true);
    }
    if (m_option == DISABLE_HIGH_DPI) {
        return setHighDpi(false);
    }
    // Only a word other than "help" is logged as unknown; both cases then print the same list, so
    // a mistyped option also ends with 0.
    if (m_option != HELP) {
        qDebug().noquote() << "Settings utility unknown option" << m_option;
    }
    return printHelp();
}

int GuiSettingsUtilityRunnable::setEnableOpenGL(bool enable)
{
    GuiSettings settings;
    // Logged before the setter runs, so it tells what was asked for; whether it was kept shows
    // only in the returned code.
    qDebug() << (enable ? "Enabling OpenGL" : "Disabling OpenGl");
    settings.setOpenGLSupported(enable);
    return SettingsUtilityRunnable::saved(settings);
}

int GuiSettingsUtilityRunnable::enableAccessibility(bool enable)
{
    GuiSettings settings;
    qDebug() << (enable ? "Enabling Accessibility" : "Disabling Accessibility");
    settings.setAccessibility(enable);
    return SettingsUtilityRunnable::saved(settings);
}

int GuiSettingsUtilityRunnable::setHighDpi(bool enable)
{
    GuiSettings settings;
    qDebug() << (enable ? "Enabling HighDpi" : "Disabling HighDpi");
    settings.setPixelRatioToggle(enable);
    return SettingsUtilityRunnable::saved(settings);
}

int GuiSettingsUtilityRunnable::printHelp()
{
    const QString help = QStringLiteral("Options are: ") + getOptionsDescriptionPrettyPrint();
    qDebug().noquote() << help;
    QTextStream out(stdout);
    // Qt::endl also flushes, so the text is out before the process ends.
    out << help << Qt::endl;
    return 0;
}

QString GuiSettingsUtilityRunnable::getOptionsDescriptionPrettyPrint()
{
    // A new switch needs an entry here as well as a branch in run(), or it works without being
    // listed.
    const QList<QPair<QString, QString>> words = {
        {DISABLE_OPENGL, QStringLiteral("disable OpenGL")},
        {ENABLE_OPENGL, QStringLiteral("enable OpenGL")},
        {ENABLE_ACCESSIBILITY, QStringLiteral("enable Accessibility")},
        {DISABLE_ACCESSIBILITY, QStringLiteral("disable Accessibility")},
        {ENABLE_HIGH_DPI, QStringLiteral("Enable high DPI")},
        {DISABLE_HIGH_DPI, QStringLiteral("Disable high DPI")},
    };
    QString text;
    // Each entry starts its own line, so the first one gives a newline, a tab and "disableOpenGL:
    // disable OpenGL".
    for (const auto& [word, description] : words) {
        text += QStringLiteral("\n\t") + word + QStringLiteral(": ") + description;
    }
    return text + QStringLiteral("\n\t");
}
