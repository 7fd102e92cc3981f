/*
 * Turns the parsed command line into the one runnable that the program will execute. The
 * constructor registers the options with the parser, then createRunnable() walks through them in a
 * fixed order and wraps a RunnableException into a runnable that reports it. Utility modes come
 * first, then the front end alone, then the GUI settings utility; if none applies,
 * createMainRunnable() builds the whole application and applies its extra options. The runnable is
 * created with new and no pointer to it is kept, so the caller owns it.
 */
#include "halvorencommandlineparser.h"

#include "app/cleanuprunnable.h"
#include "app/fatalerrorrunnable.h"
#include "app/guisettingsutilityrunnable.h"
#include "app/halvorenfrontendmainrunnable.h"
#include "app/halvorenmainrunnable.h"
#include "app/latencycheckrunnable.h"
#include "app/librarytestrunnable.h"
#include "app/runnableexception.h"
#include "app/settingsutilityrunnable.h"
#include "config/localconfigsource.h"

#include <QStandardPaths>

#include <memory>

namespace {
const QString INVALID_PORT = QStringLiteral("Invalid argument. The specified port is invalid: ");
} // namespace

// An option given a value name, such as "port", takes a value; "beta-multi-windows" has none and
// is a plain flag. The default "prod" is what value() returns when "environment" is absent.
HalvorenCommandLineParser::HalvorenCommandLineParser(const QString& applicationName)
    : CommandLineParser(applicationName)
    , m_serviceAddressOption(QStringLiteral("service-address"),
                             QStringLiteral("Address where the service runs (must be used together with "
                                            "service-port)."),
                             QStringLiteral("address"))
    , m_servicePortOption(QStringLiteral("service-port"),
                          QStringLiteral("Port where the service is listening (must be used together with "
                                         "service-address)."),
                          QStringLiteral("port"))
    , m_multiWindowsOption(QStringLiteral("beta-multi-windows"), QStringLiteral("Enable multi window functionality."))
    , m_webSocketOption(QStringLiteral("enable-websocket"),
                        QStringLiteral("Use WebSocket communication. This option must be an available port number."),
                        QStringLiteral("webSocketPort"))
    , m_guiSettingsUtilityOption(QStringLiteral("guiSettingsUtility"),
                                 QStringLiteral("Different options for GUI. Use \"--guiSettingsUtility help\" for "
                                                "options"),
                                 QStringLiteral("options"))
    , m_environmentOption(QStringLiteral("environment"),
                          QStringLiteral("Use \"test\" or \"prod\" environment, with \"--environment=test\" or "
                                         "\"--environment=prod\". \"prod\" is default value."),
                          QStringLiteral("env"), QStringLiteral("prod"))
    , m_latencyCheckOption(QStringLiteral("ping"), QStringLiteral("Make a ping to a host"), QStringLiteral("host"))
    , m_recordSessionOption(QStringLiteral("record-session"),
                            QStringLiteral("Record messages sent from backend to frontend in a file"),
                            QStringLiteral("file"), defaultTraceFile())
{
    // Options must be registered before the arguments are parsed: QCommandLineParser does not
    // recognise an option it was not given, and isSet() would report it as absent.
    m_parser.addOption(m_libraryTestOption);
    m_parser.addOption(m_cleanUpOption);
    m_parser.addOption(m_settingsOption);
    m_parser.addOption(m_serviceAddressOption);
    m_parser.addOption(m_servicePortOption);
    m_parser.addOption(m_guiSettingsUtilityOption);
    m_parser.addOption(m_environmentOption);
    m_parser.addOption(m_latencyCheckOption);
    m_parser.addOption(m_multiWindowsOption);
    m_parser.addOption(m_webSocketOption);
    m_parser.addOption(m_recordSessionOption);
}

QString HalvorenCommandLineParser::defaultTraceFile()
{
    // Qt builds this location from the organisation and application names, so those must be set
    // before the parser object is constructed. Only the path is put together here; no folder is
    // created.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/logs/trace.json");
}

AbstractRunnable* HalvorenCommandLineParser::createRunnable()
{
    try {
        // Only RunnableException is turned into an error runnable with its own exit code; any
        // other exception passes through to the caller.
        return createRunnableOrThrow();
    } catch (const RunnableException& exception) {
        return new FatalErrorRunnable(exception.toString(), exception.getExitCode());
    }
}

AbstractRunnable* HalvorenCommandLineParser::createRunnableOrThrow()
{
    // The order decides when several options are given: "--ping" together with "--service-address"
    // makes only the latency check, and the service pair wins over "--guiSettingsUtility".
    if (m_parser.isSet(m_libraryTestOption)) {
        return new LibraryTestRunnable(m_applicationName);
    }
    if (m_parser.isSet(m_cleanUpOption)) {
        return new CleanUpRunnable();
    }
    if (m_parser.isSet(m_settingsOption)) {
        return new SettingsUtilityRunnable(m_applicationName, m_parser.value(m_settingsOption));
    }
    if (m_parser.isSet(m_latencyCheckOption)) {
        return new LatencyCheckRunnable(m_parser.value(m_latencyCheckOption));
    }
    // Only the exact value "test" selects the test environment; a different value, such as "Test",
    // counts as production without a message.
    const bool testEnvironment
        = m_parser.isSet(m_environmentOption) && m_parser.value(m_environmentOption) == QStringLiteral("test");
    const bool serviceAddress = m_parser.isSet(m_serviceAddressOption);
    const bool servicePort = m_parser.isSet(m_servicePortOption);
    if (serviceAddress || servicePort) {
        // True when exactly one of the two is given. Past this check both are set, so both values
        // can be read.
        if (serviceAddress != servicePort) {
            return new FatalErrorRunnable(QStringLiteral("Invalid argument. Both options, --service-address and "
                                                         "--service-port, are required for connecting to the "
                                                         "backend."),
                                          1);
        }
        quint16 port = 0;
        const QString portText = m_parser.value(m_servicePortOption);
        // The text is kept apart from the number so that the error can show what the user typed.
        if (!readPort(portText, port)) {
            return new FatalErrorRunnable(INVALID_PORT + portText, 1);
        }
        // A host name gives a null address: the connection then fails with
        // the front end's error box.
        return new HalvorenFrontendMainRunnable(QHostAddress(m_parser.value(m_serviceAddressOption)), port,
                                                testEnvironment);
    }
    if (m_parser.isSet(m_guiSettingsUtilityOption)) {
        return new GuiSettingsUtilityRunnable(m_applicationName, m_parser.value(m_guiSettingsUtilityOption));
    }
    return createMainRunnable(testEnvironment);
}

AbstractRunnable* HalvorenCommandLineParser::createMainRunnable(bool testEnvironment)
{
    // Done before the main runnable is constructed, and only on this path: the utility modes and
    // the front end alone return earlier.
    LocalConfigSource().execute();
    // Held by a unique_ptr because a bad WebSocket port returns early, and a setter may throw; in
    // both cases the half-configured runnable is deleted.
    std::unique_ptr<HalvorenMainRunnable> runnable(new HalvorenMainRunnable(testEnvironment));
    if (m_parser.isSet(m_multiWindowsOption)) {
        runnable->setMultiWindows();
    }
    if (m_parser.isSet(m_webSocketOption)) {
        quint16 port = 0;
        const QString portText = m_parser.value(m_webSocketOption);
        if (!readPort(portText, port)) {
            return new FatalErrorRunnable(INVALID_PORT + portText, 1);
        }
        runnable->setWebSocket(port);
    }
    if (m_parser.isSet(m_recordSessionOption)) {
        runnable->setRecordSession(m_parser.value(m_recordSessionOption));
    }
    // Gives up ownership without deleting, so the caller receives a live object.
    return runnable.release();
}
