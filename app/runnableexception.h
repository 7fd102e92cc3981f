#pragma once

#include "app/exitexception.h"

// A runnable cannot be built or cannot start. The parser turns one raised
// while a runnable is made into a FatalErrorRunnable with its code; one
// that leaves run() ends in main's critical message box and status 1.
class RunnableException : public ExitException
{
public:
    RunnableException(const QString& message, int exitCode)
        : ExitException(message, exitCode)
    {
    }

    static const int RUNNABLE_EXCEPTION_UNSPECIFIED = 1;
    static const int RUNNABLE_EXCEPTION_CLIENT_NEGOTIATION_FAILED = 11;
    static const int RUNNABLE_EXCEPTION_SERVER_NEGOTIATION_FAILED = 15;
};
