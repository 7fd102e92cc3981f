/*
 * Runs pfctl to show, switch, flush or load the packet filter's rules. Each execute() passes an
 * argument list to execSystemProgram(), which is meant to replace the tool with that program, so
 * the -1 after it counts only if the call returns.
 */
#include "helper-tool/firewallcommands.h"

#include "helper-tool/systemprograms.h"

using SystemPrograms::Program;

GetFirewallInfo::GetFirewallInfo() = default;
GetFirewallInfo::~GetFirewallInfo() = default;

int GetFirewallInfo::execute()
{
    execSystemProgram(Program::Pfctl, {"-s", "info"});
    return -1;
}

EnableFireWall::EnableFireWall() = default;
EnableFireWall::~EnableFireWall() = default;

int EnableFireWall::execute()
{
    execSystemProgram(Program::Pfctl, {"-e"});
    return -1;
}

DisableFireWall::DisableFireWall() = default;
DisableFireWall::~DisableFireWall() = default;

int DisableFireWall::execute()
{
    execSystemProgram(Program::Pfctl, {"-d"});
    return -1;
}

ResetFireWallRules::ResetFireWallRules(const std::string& pfAnchor)
    : m_pfAnchor(pfAnchor)
{
}

ResetFireWallRules::~ResetFireWallRules() = default;

int ResetFireWallRules::execute()
{
    // The anchor given with "-a" confines the flush to its own rules; rules elsewhere stay loaded.
    execSystemProgram(Program::Pfctl, {"-a", m_pfAnchor, "-F", "rules"});
    return -1;
}

// Takes over `handed` by move, so what it holds lives as long as the command, and thus through the
// call in execute().
ApplyFireWallRules::ApplyFireWallRules(const std::string& pfAnchor,
                                       const std::string& pfConfFilePath,
                                       const std::string& handedPath, HandedFiles handed)
    : m_pfAnchor(pfAnchor)
    , m_pfConfFilePath(pfConfFilePath)
    , m_handedPath(handedPath)
    , m_handed(std::move(handed))
{
}

ApplyFireWallRules::~ApplyFireWallRules() = default;

int ApplyFireWallRules::execute()
{
    execSystemProgram(Program::Pfctl, {"-f", m_handedPath});
    return -1;
}
