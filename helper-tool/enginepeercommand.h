#pragma once

#include "helper-tool/command.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Whether connections that reached the application's listener come from
// the engine that the application's own start created. The engines act as
// root, so only root may look into them; the application asks here, for
// all the connections waiting on one listener at once. The answer is given
// only for a process of the caller's own (one the caller may signal: its
// real or saved user is the caller), and tells nothing but whether that
// process holds the socket with each pair of given ends.
//
// Prints "held" or "not held" for each connection, a line each in the order
// given, and ends with status 0 when at least one is held, 1 otherwise.
class CheckEnginePeerCommand : public AbstractExecCommand
{
public:
    struct End
    {
        unsigned char address[16] = {};
        bool ipv6 = false;
        int port = 0;
    };
    // The engine's end of one connection and the application's end of it.
    struct Connection
    {
        End engine;
        End application;
    };

    // More than a listener takes in before it asks.
    static constexpr size_t MaxConnections = 256;

    // An address the factory has checked, and a port.
    static End end(const std::string& address, int port);

    CheckEnginePeerCommand(int pid, std::vector<Connection> connections);
    ~CheckEnginePeerCommand() override;
    int execute() override;

    // The readers behind the answer, on the texts of the kernel's files.

    // Whether a process with this status file (its "Uid:" line: real,
    // effective, saved and file-system user) is the caller's own.
    static bool belongsTo(const std::string& status, uid_t caller);
    // The socket a descriptor's link target names; 0 for anything else.
    static unsigned long long socketInode(const std::string& target);

private:
    int m_pid;
    std::vector<Connection> m_connections;
};
