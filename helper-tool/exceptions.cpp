/*
 * Holds the constructors and report texts of the tool's failures. Each constructor copies its
 * strings into the object, so a handler can still read them after the throwing function's locals
 * are gone.
 */
#include "helper-tool/exceptions.h"

SecurityException::SecurityException(int code, int exitStatus)
    : m_code(code)
    , m_exitStatus(exitStatus)
{
}

SecurityException::~SecurityException() = default;

MissingArgumentException::MissingArgumentException(const std::string& name)
    : m_name(name)
{
}

MissingArgumentException::~MissingArgumentException() = default;

IllegalArgumentException::IllegalArgumentException(const std::string& name,
                                                   const std::string& value)
    : m_name(name)
    , m_value(value)
{
}

IllegalArgumentException::~IllegalArgumentException() = default;

std::string IllegalArgumentException::toString() const
{
    // Gives name and refused text unchanged, for example "IllegalArgumentException: port=abc".
    return "IllegalArgumentException: " + m_name + "=" + m_value;
}

ExecFailedException::ExecFailedException(const std::string& path,
                                         const std::vector<std::string>& arguments,
                                         const std::string& message)
    : m_path(path)
    , m_arguments(arguments)
    , m_message(message)
{
}

ExecFailedException::~ExecFailedException() = default;

std::string ExecFailedException::toString() const
{
    // The arguments are left out of this text; a handler that wants them calls getArguments().
    return "Exec failed (" + m_path + "): " + m_message;
}
