#pragma once

#include "app/commandlineparser.h"

// The command line of Brellwick: the whole application, or one of the
// utility modes. The options are tested in a fixed order; the first that
// applies picks the runnable.
class HalvorenCommandLineParser : public CommandLineParser
{
public:
    explicit HalvorenCommandLineParser(const QString& applicationName);

    AbstractRunnable* createRunnable() override;

    // Where "record-session" writes when its value is not given.
    static QString defaultTraceFile();

private:
    AbstractRunnable* createRunnableOrThrow();
    AbstractRunnable* createMainRunnable(bool testEnvironment);

    QCommandLineOption m_serviceAddressOption;
    QCommandLineOption m_servicePortOption;
    QCommandLineOption m_multiWindowsOption;
    QCommandLineOption m_webSocketOption;
    QCommandLineOption m_guiSettingsUtilityOption;
    QCommandLineOption m_environmentOption;
    QCommandLineOption m_latencyCheckOption;
    QCommandLineOption m_recordSessionOption;
};
