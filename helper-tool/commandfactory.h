#pragma once

#include "helper-tool/command.h"

#include <memory>
#include <string>
#include <vector>

// Turns the command line into exactly one command: the command of the table,
// or a report command when the word is unknown or an argument is missing or
// refused. Arguments are read front to back; extra ones are ignored,
// except by a command that takes a list of them.
class CommandFactory
{
public:
    CommandFactory(int argc, char** argv);
    ~CommandFactory();

    // Never throws for bad input.
    std::unique_ptr<Command> createCommand();

    bool hasMoreArgs() const;
    std::string requireArg(const std::string& name);
    int requireIntArg(const std::string& name);
    bool requireBoolArg(const std::string& name);
    std::vector<std::string> requireSizeListArg(const std::string& name);
    std::vector<std::string> requireListArg(const std::string& name);

    // An integer that must lie in the range; refused with its text otherwise.
    int requireIntArgWithin(const std::string& name, int lowest, int highest);

private:
    std::unique_ptr<Command> buildCommand();

    std::string m_word;
    std::vector<std::string> m_arguments;
    std::vector<std::string>::const_iterator m_next;
};
