#include "helper-tool/firewallcommands.h"

#include "helper-tool/systemprograms.h"

using SystemPrograms::Program;

GetFirewallInfo::GetFirewallInfo() = default;
GetFirewallInfo::~GetFirewallInfo() = default;

int GetFirewallInfo::execute()
{
    exec(SystemPrograms::path(Program::Pfctl), {"-s", "info"});
    return -1;
}

EnableFireWall::EnableFireWall() = default;
EnableFireWall::~EnableFireWall() = default;

int EnableFireWall::execute()
{
    exec(SystemPrograms::path(Program::Pfctl), {"-e"});
    return -1;
}

DisableFireWall::DisableFireWall() = default;
DisableFireWall::~DisableFireWall() = default;

int DisableFireWall::execute()
{
    exec(SystemPrograms::path(Program::Pfctl), {"-d"});
    return -1;
}

ResetFireWallRules::ResetFireWallRules(const std::string& pfAnchor)
    : m_pfAnchor(pfAnchor)
{
}

ResetFireWallRules::~ResetFireWallRules() = default;

int ResetFireWallRules::execute()
{
    exec(SystemPrograms::path(Program::Pfctl), {"-a", m_pfAnchor, "-F", "rules"});
    return -1;
}

ApplyFireWallRules::ApplyFireWallRules(const std::string& pfAnchor,
                                       const std::string& pfConfFilePath)
    : m_pfAnchor(pfAnchor)
    , m_pfConfFilePath(pfConfFilePath)
{
}

ApplyFireWallRules::~ApplyFireWallRules() = default;

int ApplyFireWallRules::execute()
{
    exec(SystemPrograms::path(Program::Pfctl), {"-f", m_pfConfFilePath});
    return -1;
}
