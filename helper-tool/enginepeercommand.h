#pragma once

#include "helper-tool/command.h"
#include "helper-tool/tcptable.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Whether a connection that reached the application's listener comes from
// the engine that the application's own start created. The engines act as
// root, so only root may look into them; the application asks here. The
// answer is given only for a process of the caller's own (one the caller
// may signal: its real or saved user is the caller), and tells nothing but
// whether that process holds the socket with the two given ends.
//
// Prints "held" and ends with status 0, or prints "not held" and ends with
// status 1.
class CheckEnginePeerCommand : public AbstractExecCommand
{
public:
    struct End
    {
        unsigned char address[16] = {};
        bool ipv6 = false;
        int port = 0;
    };

    CheckEnginePeerCommand(int pid, const std::string& engineAddress, int enginePort,
                           const std::string& applicationAddress, int applicationPort);
    ~CheckEnginePeerCommand() override;
    int execute() override;

    // The readers behind the answer, on the texts of the kernel's files.

    // Whether a process with this status file (its "Uid:" line: real,
    // effective, saved and file-system user) is the caller's own.
    static bool belongsTo(const std::string& status, uid_t caller);
    // The inode of the socket whose own end is `engine` and whose far end is
    // `application`, in a TCP table of the ends' family; 0 when none.
    static unsigned long long socketInode(const std::vector<TcpTable::Row>& rows, const End& engine,
                                          const End& application);
    // Whether a descriptor's link target names that socket.
    static bool namesSocket(const std::string& target, unsigned long long inode);

private:
    int m_pid;
    End m_engine;
    End m_application;
};
