#pragma once

#include "model/abstractexception.h"

// A server end could not be set up; what() is the message.
class ServerException : public AbstractException
{
public:
    explicit ServerException(const QString& message)
        : AbstractException(message)
    {
    }
};
