/*
 * Creates the options that each derived parser shares and hands the process arguments to Qt's
 * parser. The constructor registers only the help option; a derived class must add the three
 * option members before parse() runs, or Qt rejects them as unknown.
 */
#include "commandlineparser.h"

#include "app/settingsutilityrunnable.h"

#include <QStringList>

CommandLineParser::CommandLineParser(const QString& applicationName)
    : m_applicationName(applicationName)
    , m_libraryTestOption(QStringLiteral("library-test"),
                          QStringLiteral("Try to run ") + applicationName
                              + QStringLiteral(" in order to check that all libraries are installed in the machine."))
    , m_cleanUpOption(QStringLiteral("cleanup"),
                      QStringLiteral("Clean up after application was force fully quit or sig term was received."))
    , m_settingsOption(QStringLiteral("settings"), SettingsUtilityRunnable::getOptionsDescriptionPrettyPrint(),
                       SettingsUtilityRunnable::getOptions())
{
    m_parser.setApplicationDescription(applicationName + QStringLiteral(" command line."));
    m_parser.clearPositionalArguments();
    m_parser.addHelpOption();
}

CommandLineParser::~CommandLineParser() = default;

void CommandLineParser::parse(int argc, char** argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    m_parser.process(arguments);
}

bool CommandLineParser::readPort(const QString& text, quint16& port)
{
    // The length limit keeps toInt() far from overflow: "99999" converts and fails the range check
    // below, "123456" stops here.
    if (text.isEmpty() || text.size() > 5) {
        return false;
    }
    // Tested by hand because toInt() alone would also take a sign or outer blanks, as in "+80".
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    const int value = text.toInt();
    if (value > 65535) {
        return false;
    }
    // Written only on success, so a refused text leaves the caller's value alone.
    port = quint16(value);
    return true;
}
