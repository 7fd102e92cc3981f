/*
 * Starts another program in place of the tool. execSystemProgram() turns a table entry into a path
 * and passes it to exec(), which adjusts the process identity and then calls execve. Neither
 * method returns normally: they end in the new program or in ExecFailedException.
 */
#include "helper-tool/command.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/processhygiene.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

Command::~Command() = default;

void AbstractExecCommand::exec(const std::string& path,
                               const std::vector<std::string>& arguments) const
{
    // Two extra slots hold the program's own path in front and the null pointer that execve needs
    // at the end.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const int error = ProcessHygiene::keepCallerAsRealIdentity();
    if (error != 0)
        throw ExecFailedException(path, arguments, std::strerror(error));

    char* const emptyEnvironment[] = {nullptr};
    ::execve(path.c_str(), argv.data(), emptyEnvironment);
    // Reached on failure alone, since a successful execve does not return. errno is saved before
    // building the exception can change it.
    const int execError = errno;
    throw ExecFailedException(path, arguments, std::strerror(execError));
}

void AbstractExecCommand::execSystemProgram(SystemPrograms::Program program,
                                            const std::vector<std::string>& arguments) const
{
    const std::string path = SystemPrograms::path(program);
    // A path that fails this test is reported with EPERM, in the same form as a failed start.
    if (!SystemPrograms::trusted(path))
        throw ExecFailedException(path, arguments, std::strerror(EPERM));
    exec(path, arguments);
}
