/*
 * Commands that only report on standard error why nothing was run. They keep copies of the texts
 * given to their constructors and join them into one string, so execute makes a single write. The
 * first two return -1, while PathRefusedCommand returns the status it was built with.
 */
#include "helper-tool/reportcommands.h"

#include "helper-tool/output.h"

UnknownCommand::UnknownCommand(const std::string& word, const std::vector<std::string>& arguments)
    : m_word(word)
    , m_arguments(arguments)
{
}

UnknownCommand::~UnknownCommand() = default;

int UnknownCommand::execute()
{
    std::string report = "Unknown command '" + m_word + "' with arguments:";
    for (const std::string& argument : m_arguments)
        report += " " + argument;
    Output::toStderr(report);
    return -1;
}

ExceptionCommand::ExceptionCommand(const std::string& word,
                                   const std::vector<std::string>& arguments,
                                   const std::string& errorMessage)
    : m_word(word)
    , m_arguments(arguments)
    , m_errorMessage(errorMessage)
{
}

ExceptionCommand::~ExceptionCommand() = default;

int ExceptionCommand::execute()
{
    std::string report = "Failure creating command '" + m_word + "'";
    // Without arguments this part is left out, and the text goes straight on to the error message.
    if (!m_arguments.empty()) {
        report += " with arguments:";
        for (const std::string& argument : m_arguments)
            report += " " + argument;
    }
    report += ", error message: " + m_errorMessage + "\n";
    Output::toStderr(report);
    return -1;
}

PathRefusedCommand::PathRefusedCommand(const std::string& what, int code, int exitStatus)
    : m_what(what)
    , m_code(code)
    , m_exitStatus(exitStatus)
{
}

PathRefusedCommand::~PathRefusedCommand() = default;

int PathRefusedCommand::execute()
{
    Output::toStderr(m_what + ": Err " + std::to_string(m_code) + "\n");
    // The code in the message and the exit status are separate values and may differ.
    return m_exitStatus;
}
