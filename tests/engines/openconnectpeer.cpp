// A scripted openconnect for the controller's tests: connects to the
// command port and then to the status port on 127.0.0.1, as openconnect
// does, writes every line it reads on its standard input to the command
// connection, and what arrives on the command connection to its standard
// output and on the status connection to a file. Lines of its own:
//   !close   closes the command connection, the program goes on
//   !detach  leaves both connections to a child that holds them until it
//            is killed (its process id goes into the file given third),
//            and ends
//   !ignore-term  from now on SIGTERM does not end it
// The end of its standard input closes both connections and ends it.
//
//   openconnect_test_peer <command port> <status port> <status file> [<holder pid file>]

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "peer: cannot connect to %d: %s\n", port, std::strerror(errno));
        std::exit(2);
    }
    return fd;
}

bool writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    int command = connectTo(std::atoi(argv[1]));
    int status = connectTo(std::atoi(argv[2]));
    const int statusFile = ::open(argv[3], O_WRONLY | O_CREAT | O_APPEND, 0600);
    const char* holderFile = argc > 4 ? argv[4] : nullptr;

    std::string input;
    bool inputOpen = true;
    while (inputOpen) {
        pollfd fds[3] = {{0, POLLIN, 0}, {command, POLLIN, 0}, {status, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        char buffer[65536];
        if (fds[0].revents) {
            const ssize_t got = ::read(0, buffer, sizeof buffer);
            if (got <= 0) {
                inputOpen = false;
                break;
            }
            input.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end + 1);
                input.erase(0, end + 1);
                if (line == "!close\n") {
                    ::close(command);
                    command = -1;
                } else if (line == "!ignore-term\n") {
                    ::signal(SIGTERM, SIG_IGN);
                } else if (line == "!detach\n") {
                    const pid_t child = ::fork();
                    if (child == 0) {
                        ::close(0);
                        ::close(1);
                        ::pause();
                        ::_exit(0);
                    }
                    if (holderFile) {
                        FILE* file = std::fopen(holderFile, "w");
                        if (file) {
                            std::fprintf(file, "%d\n", static_cast<int>(child));
                            std::fclose(file);
                        }
                    }
                    return 0;
                } else if (command >= 0) {
                    writeAll(command, line.data(), line.size());
                }
            }
        }
        if (command >= 0 && fds[1].revents) {
            const ssize_t got = ::read(command, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(command);
                command = -1;
            } else {
                writeAll(1, buffer, static_cast<size_t>(got));
            }
        }
        if (status >= 0 && fds[2].revents) {
            const ssize_t got = ::read(status, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(status);
                status = -1;
            } else if (statusFile >= 0) {
                writeAll(statusFile, buffer, static_cast<size_t>(got));
            }
        }
    }
    return 0;
}
