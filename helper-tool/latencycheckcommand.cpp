/*
 * Pings within this process and prints only results of 1 or more, so a reply rounded to 0 ms
 * prints nothing, just like a failure.
 */
#include "helper-tool/latencycheckcommand.h"

#include "helper-tool/macosxlatencycheckimpl.h"
#include "helper-tool/output.h"

LatencyCheckCommand::LatencyCheckCommand(const std::string& host, int timeoutUsec)
    : m_host(host)
    , m_timeoutUsec(timeoutUsec)
{
}

LatencyCheckCommand::~LatencyCheckCommand() = default;

int LatencyCheckCommand::execute()
{
    MacosxLatencyCheckImpl probe;
    const int result = probe.makePing(m_host, m_timeoutUsec);
    if (result >= 1)
        Output::toStdout("Ping time:" + std::to_string(result) + "\n");
    return 0;
}
