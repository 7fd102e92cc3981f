#pragma once

#include "app/exitexception.h"

// Ends the application in an orderly way with the given exit code: main
// logs it and returns the code, without a message box.
class QuitApplicationException : public ExitException
{
public:
    QuitApplicationException(const QString& message, int exitCode)
        : ExitException(message, exitCode)
    {
    }
};
