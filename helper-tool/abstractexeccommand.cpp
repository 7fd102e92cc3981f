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
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // The program runs as root through and through, not with the caller's
    // real identity, so nothing of the caller can reach into it.
    const int error = ProcessHygiene::becomeRoot();
    if (error != 0)
        throw ExecFailedException(path, arguments, std::strerror(error));

    char* const emptyEnvironment[] = {nullptr};
    ::execve(path.c_str(), argv.data(), emptyEnvironment);
    const int execError = errno;
    throw ExecFailedException(path, arguments, std::strerror(execError));
}
