#pragma once

#include "helper-tool/command.h"

#include <string>

// One ICMP echo, measured inside the tool. Prints "Ping time:<ms>" when there
// is a round trip to report and always ends with status 0.
class LatencyCheckCommand : public AbstractExecCommand
{
public:
    LatencyCheckCommand(const std::string& host, int timeoutUsec);
    ~LatencyCheckCommand() override;
    int execute() override;

private:
    std::string m_host;
    int m_timeoutUsec;
};
