/*
 * Defines the single instance of each log destination and finds one again from its name by
 * comparing it with what each option reports.
 */
#include "loghandleroption.h"

#include <QDebug>

// Constant-initialised: usable from any static initialiser, never destroyed.
constinit StdErrHandlerOption StdErrHandlerOption::INSTANCE;
constinit FileHandlerOption FileHandlerOption::INSTANCE;
constinit NullHandlerOption NullHandlerOption::INSTANCE;

LogHandlerOption* LogHandlerOption::StdErrHandler()
{
    return &StdErrHandlerOption::INSTANCE;
}

LogHandlerOption* LogHandlerOption::FileHandler()
{
    return &FileHandlerOption::INSTANCE;
}

LogHandlerOption* LogHandlerOption::NullHandler()
{
    return &NullHandlerOption::INSTANCE;
}

LogHandlerOption* LogHandlerOption::fromString(const QString& name)
{
    for (LogHandlerOption* option : {StdErrHandler(), FileHandler(), NullHandler()}) {
        if (option->getName() == name) {
            return option;
        }
    }
    // Reached by an empty name or by "file", which differs from "File" in case; the message leaves
    // a trace of the fallback.
    qDebug() << "Unexpected Log option: " << name;
    return NullHandler();
}
