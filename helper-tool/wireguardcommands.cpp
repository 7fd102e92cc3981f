/*
 * Runs wireguard-go, wg and rm on behalf of the tool. The shared execute() checks the program's
 * path and then replaces the process with that program, using the list that the subclass's
 * arguments() builds. Reading the interface dump differs: it runs wg in a child, so that the
 * parent can take the private key out of the output. Removing an interface runs no WireGuard
 * program; it drops the ownership record and has rm delete the socket.
 */
#include "helper-tool/wireguardcommands.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/output.h"
#include "helper-tool/securitycheck.h"
#include "helper-tool/systemprograms.h"
#include "helper-tool/wireguardowners.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

const char* const WireGuardProgramCommand::WireGuardGo = "wireguard-go";
const char* const WireGuardProgramCommand::Wg = "wg";
const char* const GetWireGuardInterfaceInfo::PrivateKeyPlaceholder = "(hidden)";

WireGuardProgramCommand::WireGuardProgramCommand(const std::string& programPath,
                                                 const std::string& programName)
    : m_programPath(programPath)
    , m_programName(programName)
{
}

WireGuardProgramCommand::~WireGuardProgramCommand() = default;

// Turns a failed check into a line on standard error and an exit status for execute() to return.
// `status` is written only on failure, and exceptions of other types pass through.
bool WireGuardProgramCommand::programVerified(int& status) const
{
    try {
        SecurityCheck().helperProgramVerified(m_programPath, m_programName);
    } catch (const SecurityException& e) {
        Output::toStderr("WireGuard: Err " + std::to_string(e.getCode()) + "\n");
        status = e.getExitStatus();
        return false;
    }
    return true;
}

int WireGuardProgramCommand::execute()
{
    int status = -1;
    if (!programVerified(status))
        return status;
    // A successful exec does not come back, so the -1 below is reached only without one.
    exec(m_programPath, arguments());
    return -1;
}

AddWireGuardInterface::AddWireGuardInterface(const std::string& pathToWireGuardGo,
                                             const std::string& interfaceName)
    : WireGuardProgramCommand(pathToWireGuardGo, WireGuardGo)
    , m_interfaceName(interfaceName)
{
}

std::vector<std::string> AddWireGuardInterface::arguments() const
{
    return {m_interfaceName};
}

RemoveWireGuardInterface::RemoveWireGuardInterface(const std::string& interfaceName)
    : m_interfaceName(interfaceName)
{
}

RemoveWireGuardInterface::~RemoveWireGuardInterface() = default;

int RemoveWireGuardInterface::execute()
{
    // The name becomes part of a path given to rm, and one like "../x" would lead out of the
    // directory. The test comes first, so a refused name leaves the records untouched.
    if (m_interfaceName.find('/') != std::string::npos)
        return -1;
    // The interface goes with its socket, and its record with it.
    WireGuardOwners().forget(m_interfaceName);
    // Last, because nothing after a successful exec would run. For "wg0" the path is
    // /var/run/wireguard/wg0.sock.
    execSystemProgram(SystemPrograms::Program::Rm,
         {"/var/run/wireguard/" + m_interfaceName + ".sock"});
    return -1;
}

SetWireGuardConfFile::SetWireGuardConfFile(const std::string& pathToWg,
                                           const std::string& interfaceName,
                                           const std::string& confFilePath,
                                           const std::string& handedPath, HandedFiles handed)
    : WireGuardProgramCommand(pathToWg, Wg)
    , m_interfaceName(interfaceName)
    , m_confFilePath(confFilePath)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardConfFile::arguments() const
{
    // wg is given the handed path; m_confFilePath takes no part in the command line.
    return {"setconf", m_interfaceName, m_handedPath};
}

SetWireGuardPrivateKey::SetWireGuardPrivateKey(const std::string& pathToWg,
                                               const std::string& interfaceName,
                                               const std::string& privateKeyFilePath,
                                               const std::string& handedPath, HandedFiles handed)
    : WireGuardProgramCommand(pathToWg, Wg)
    , m_interfaceName(interfaceName)
    , m_privateKeyFilePath(privateKeyFilePath)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardPrivateKey::arguments() const
{
    // wg expects a file here, not the key itself, so the key does not show up in the process's
    // arguments.
    return {"set", m_interfaceName, "private-key", m_handedPath};
}

SetWireGuardPeer::SetWireGuardPeer(const std::string& pathToWg, const std::string& interfaceName,
                                   const std::string& peerPublicKey,
                                   const std::string& presharedKeyFilePath,
                                   const std::string& allowedIps, const std::string& endpointIp,
                                   int endpointPort, int keepAlive, const std::string& handedPath,
                                   HandedFiles handed)
    : WireGuardProgramCommand(pathToWg, Wg)
    , m_interfaceName(interfaceName)
    , m_peerPublicKey(peerPublicKey)
    , m_presharedKeyFilePath(presharedKeyFilePath)
    , m_allowedIps(allowedIps)
    , m_endpointIp(endpointIp)
    , m_endpointPort(endpointPort)
    , m_keepAlive(keepAlive)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

std::vector<std::string> SetWireGuardPeer::arguments() const
{
    // wg applies the options that follow to the peer named before them, so the key has to come
    // first.
    std::vector<std::string> list = {"set", m_interfaceName, "peer", m_peerPublicKey};
    // Without a handed file the option is left out altogether, as wg would take the next word for
    // its path.
    if (!m_handedPath.empty()) {
        list.push_back("preshared-key");
        list.push_back(m_handedPath);
    }
    // A keepalive of 0 is passed on as "0", which wg reads as off.
    list.insert(list.end(),
                {"allowed-ips", m_allowedIps, "endpoint",
                 m_endpointIp + ":" + std::to_string(m_endpointPort), "persistent-keepalive",
                 std::to_string(m_keepAlive)});
    return list;
}

WireGuardShowCommand::WireGuardShowCommand(const std::string& pathToWg,
                                           const std::string& interfaceName,
                                           const std::string& what)
    : WireGuardProgramCommand(pathToWg, Wg)
    , m_interfaceName(interfaceName)
    , m_what(what)
{
}

std::vector<std::string> WireGuardShowCommand::arguments() const
{
    // For example "show wg0 transfer". Unless a subclass overrides execute(), wg writes its answer
    // directly to the tool's own standard output.
    return {"show", m_interfaceName, m_what};
}

GetWireGuardInterfaceInfo::GetWireGuardInterfaceInfo(const std::string& pathToWg,
                                                     const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "dump")
{
}

// Replaces the first field of the dump, the interface's private key, while the output arrives in
// pieces of any size. `seenFirstField` carries the position from call to call and must start as
// false. The pieces "abc" and "def\tpub\n" give "" and "(hidden)\tpub\n"; later pieces pass
// unchanged.
std::string GetWireGuardInterfaceInfo::withoutPrivateKey(const std::string& piece, bool& seenFirstField)
{
    if (seenFirstField)
        return piece;
    const size_t end = piece.find_first_of("\t\n");
    if (end == std::string::npos)
        return std::string(); // still inside the key
    seenFirstField = true;
    // The separator is kept, so the columns after the key stay where a reader of the dump expects
    // them.
    return PrivateKeyPlaceholder + piece.substr(end);
}

// The program is checked before the fork, so a refusal starts no child and returns the same status
// as the other commands.
int GetWireGuardInterfaceInfo::execute()
{
    int status = -1;
    if (!programVerified(status))
        return status;
    int output[2];
    if (::pipe(output) != 0)
        throw ExecFailedException(programPath(), arguments(), std::strerror(errno));
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved because the two close() calls may change errno before the message is built.
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        throw ExecFailedException(programPath(), arguments(), std::strerror(error));
    }
    if (child == 0) {
        ::close(output[0]);
        // Only standard output goes into the pipe; wg's error messages still reach the tool's
        // standard error directly.
        if (::dup2(output[1], STDOUT_FILENO) < 0)
            ::_exit(255);
        ::close(output[1]);
        // The child must not leave this block by return or exception, or it would carry on as a
        // second copy of the tool. A failed exec is reported and ends in _exit with 255.
        try {
            exec(programPath(), arguments());
        } catch (const ExecFailedException& e) {
            Output::toStderr(e.toString());
        }
        ::_exit(255);
    }
    ::close(output[1]);
    bool seenFirstField = false;
    char buffer[4096];
    // read() gives 0 only when every write end is closed, which is why the parent closed its own
    // above; otherwise this loop would never finish.
    while (true) {
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        Output::toStdout(withoutPrivateKey(std::string(buffer, static_cast<size_t>(got)), seenFirstField));
    }
    ::close(output[0]);
    // The wait comes after the reading: wg could block on a full pipe, and a parent already
    // waiting would never empty it.
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // With the default action restored, raising the signal ends the tool too, so its caller sees
    // the same cause of death. Should the tool survive that, the return below gives -1.
    if (WIFSIGNALED(childStatus)) {
        // Ended as wg ended.
        ::signal(WTERMSIG(childStatus), SIG_DFL);
        ::raise(WTERMSIG(childStatus));
    }
    // wg's own exit code is passed on, and 255 when the child could not start it.
    return WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : -1;
}

GetWireGuardTransferInfo::GetWireGuardTransferInfo(const std::string& pathToWg,
                                                   const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "transfer")
{
}

GetWireGuardHandShakeInfo::GetWireGuardHandShakeInfo(const std::string& pathToWg,
                                                     const std::string& interfaceName)
    : WireGuardShowCommand(pathToWg, interfaceName, "latest-handshakes")
{
}

RemoveWireGuardPeer::RemoveWireGuardPeer(const std::string& pathToWg,
                                         const std::string& interfaceName,
                                         const std::string& peerPublicKey)
    : WireGuardProgramCommand(pathToWg, Wg)
    , m_interfaceName(interfaceName)
    , m_peerPublicKey(peerPublicKey)
{
}

std::vector<std::string> RemoveWireGuardPeer::arguments() const
{
    // The trailing "remove" makes this delete the peer; without it, the same words would add the
    // peer if it were absent.
    return {"set", m_interfaceName, "peer", m_peerPublicKey, "remove"};
}
