#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class AbstractRunnable;

// Turns the command line into the one runnable the process runs. The base
// holds the option parser and the options every build of the program has;
// a derived parser adds its own, registers them all and picks the runnable.
class CommandLineParser
{
public:
    explicit CommandLineParser(const QString& applicationName);
    virtual ~CommandLineParser();
    CommandLineParser(const CommandLineParser&) = delete;
    CommandLineParser& operator=(const CommandLineParser&) = delete;

    // A new runnable, owned by the caller. Wrong arguments give a
    // FatalErrorRunnable that reports them and ends with its code.
    virtual AbstractRunnable* createRunnable() = 0;

    // Every argument, the program first, read as UTF-8. The help option
    // prints the help and ends the process with 0; an unknown option or a
    // missing value prints the error and ends it with 1.
    void parse(int argc, char** argv);

    // Whole numbers 0 to 65535 written in decimal digits only; false for
    // anything else.
    static bool readPort(const QString& text, quint16& port);

protected:
    QString m_applicationName;
    QCommandLineParser m_parser;
    QCommandLineOption m_libraryTestOption;
    QCommandLineOption m_cleanUpOption;
    QCommandLineOption m_settingsOption;
};
