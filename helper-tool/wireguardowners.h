#pragma once

#include <ctime>
#include <string>
#include <sys/types.h>

// Who made each WireGuard interface. AddWireGuardInterface records the
// caller's real user for the interface, in a directory that only root may
// write; every other WireGuard command on that interface from another user
// is refused, so that no local user reads, re-points or removes another
// user's tunnel. Root may act on any interface. A record binds while its
// interface exists (its control socket answers) and, so that a start is not
// taken over before wireguard-go has made the socket, for a short while
// after it was written; after that it binds no one.
class WireGuardOwners
{
public:
    static constexpr time_t StartGraceSeconds = 10;

    // The directory of the records, under the system root (on Linux one per
    // network namespace), and the one in which wireguard-go keeps its control
    // sockets.
    WireGuardOwners();
    WireGuardOwners(const std::string& directory, const std::string& socketDirectory);

    // Whether `user` may act on the interface. A record is replaced whole
    // (rename), so no lock is needed to read it.
    bool mayUse(const std::string& interface, uid_t user) const;
    // mayUse, then records `user` as the interface's owner, as one step
    // among concurrent runs of the tool. False when the interface belongs to
    // another user or the record cannot be written.
    bool claim(const std::string& interface, uid_t user) const;
    // Forgets the record of the interface.
    void forget(const std::string& interface) const;

    // Whether wireguard-go answers on the interface's control socket.
    bool interfaceExists(const std::string& interface) const;

    const std::string& directory() const { return m_directory; }

private:
    struct Record
    {
        uid_t user = 0;
        time_t written = 0;
    };
    std::string recordPath(const std::string& interface) const;
    bool readRecord(const std::string& interface, Record& record) const;
    bool binds(const std::string& interface, const Record& record) const;
    // Makes the directory (root's, 0700) when missing; false when it is not
    // root's alone.
    bool ensureDirectory() const;

    std::string m_directory;
    std::string m_socketDirectory;
};
