#pragma once

#include "helper-tool/command.h"

#include <string>
#include <vector>

// Starts openconnect from the tool's directory with the application's two
// command ports and the bundle's vpnc script.
class OpenConnectCommand : public AbstractExecCommand
{
public:
    OpenConnectCommand(const std::string& pathToOpenConnect, const std::string& server,
                       bool verbose, int cmdFdPort, int cmdFdWritePort,
                       const std::string& pathToVpncScript, bool disableDtls,
                       int reconnectTimeout);
    ~OpenConnectCommand() override;

    int execute() override;
    std::vector<std::string> arguments() const;

    // The one program the command starts, in the tool's directory.
    static const char* const ProgramName;

private:
    std::string m_pathToOpenConnect;
    std::string m_server;
    bool m_verbose;
    int m_cmdFdPort;
    int m_cmdFdWritePort;
    std::string m_pathToVpncScript;
    bool m_disableDtls;
    int m_reconnectTimeout;
};
