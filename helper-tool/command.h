#pragma once

#include "helper-tool/systemprograms.h"

#include <string>
#include <vector>

// One run of the tool carries out exactly one command.
class Command
{
public:
    virtual ~Command();
    // The value becomes the tool's exit status when the command returns.
    virtual int execute() = 0;
};

// Base of every command of the table: most of them end by replacing the
// tool with a system program or an engine.
class AbstractExecCommand : public Command
{
protected:
    // Replaces the process with the program at the absolute path, with the
    // arguments after its own path and an empty environment. Throws
    // ExecFailedException when the program cannot be started.
    // The program keeps the caller as its real user and group; root is its
    // effective identity. Descriptors the command hands over stay open.
    void exec(const std::string& path, const std::vector<std::string>& arguments) const;

    // exec() of a system program of the table; one under the build's root
    // prefix that is not root's throughout is refused as if it could not be
    // started.
    void execSystemProgram(SystemPrograms::Program program,
                           const std::vector<std::string>& arguments) const;
};
