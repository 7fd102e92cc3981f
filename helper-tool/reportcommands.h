#pragma once

#include "helper-tool/command.h"

#include <string>
#include <vector>

// The command line named no command of the table.
class UnknownCommand : public Command
{
public:
    UnknownCommand(const std::string& word, const std::vector<std::string>& arguments);
    ~UnknownCommand() override;
    int execute() override;

private:
    std::string m_word;
    std::vector<std::string> m_arguments;
};

// The command could not be built: an argument missing or refused.
class ExceptionCommand : public Command
{
public:
    ExceptionCommand(const std::string& word, const std::vector<std::string>& arguments,
                     const std::string& errorMessage);
    ~ExceptionCommand() override;
    int execute() override;

private:
    std::string m_word;
    std::vector<std::string> m_arguments;
    std::string m_errorMessage;
};

// A program the command would start failed its path test: "<what>: Err
// <code>" and the test's exit status, before anything else of the command.
class PathRefusedCommand : public Command
{
public:
    PathRefusedCommand(const std::string& what, int code, int exitStatus);
    ~PathRefusedCommand() override;
    int execute() override;

private:
    std::string m_what;
    int m_code;
    int m_exitStatus;
};
