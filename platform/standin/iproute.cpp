/*
 * Runs a program directly, without a shell, and gathers its standard output and error in one
 * string, returning its exit status or -1.
 */
#include "platform/standin/iproute.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int runProgram(const char* program, const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    if (child == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The child gets an empty environment, so nothing set for the caller changes what the
        // program does or prints.
        char* const environment[] = {nullptr};
        ::execve(program, argv.data(), environment);
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // Past about 1 MiB the text is dropped but reading goes on, since a child blocked on a
        // full pipe would never exit.
        if (output.size() < 1024 * 1024)
            output.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program ended by a signal gives -1; one that could not be executed gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
