/*
 * Checks openconnect and its script, then puts the engine in the tool's place. execute() makes
 * both checks before exec(), so when one fails the tool ends with that exception's status and no
 * engine starts. arguments() builds the command line from the stored values alone.
 */
#include "helper-tool/openconnectcommand.h"

#include "helper-tool/exceptions.h"
#include "helper-tool/output.h"
#include "helper-tool/securitycheck.h"

OpenConnectCommand::OpenConnectCommand(const std::string& pathToOpenConnect,
                                       const std::string& server, bool verbose, int cmdFdPort,
                                       int cmdFdWritePort, const std::string& pathToVpncScript,
                                       bool disableDtls, int reconnectTimeout)
    : m_pathToOpenConnect(pathToOpenConnect)
    , m_server(server)
    , m_verbose(verbose)
    , m_cmdFdPort(cmdFdPort)
    , m_cmdFdWritePort(cmdFdWritePort)
    , m_pathToVpncScript(pathToVpncScript)
    , m_disableDtls(disableDtls)
    , m_reconnectTimeout(reconnectTimeout)
{
}

// The name that execute() has the engine's path checked against.
const char* const OpenConnectCommand::ProgramName = "openconnect";

OpenConnectCommand::~OpenConnectCommand() = default;

// The server comes first. The two switches appear only when set, while the ports, the script and
// the timeout are passed in every case, each value as an argument after its option.
std::vector<std::string> OpenConnectCommand::arguments() const
{
    std::vector<std::string> list = {m_server};
    if (m_verbose)
        list.push_back("--verbose");
    list.insert(list.end(), {"--vek-port-cmd-fd", std::to_string(m_cmdFdPort),
                             "--vek-port-cmd-fd-write", std::to_string(m_cmdFdWritePort),
                             "--script", m_pathToVpncScript});
    if (m_disableDtls)
        list.push_back("--no-dtls");
    list.insert(list.end(), {"--reconnect-timeout", std::to_string(m_reconnectTimeout)});
    return list;
}

int OpenConnectCommand::execute()
{
    try {
        const SecurityCheck check;
        check.helperProgramVerified(m_pathToOpenConnect, ProgramName);
        check.resourcesAppBinPathVerified(m_pathToVpncScript);
    } catch (const SecurityException& e) {
        Output::toStderr("OpenConnect: Err " + std::to_string(e.getCode()) + "\n");
        return e.getExitStatus();
    }
    // Outside the try block, so an exception from exec() is not reported here as a failed check
    // but passes on to the caller.
    exec(m_pathToOpenConnect, arguments());
    return -1;
}
