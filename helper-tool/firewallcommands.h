#pragma once

#include "helper-tool/command.h"
#include "helper-tool/handedfiles.h"

#include <string>

// pf for the LAN blocker: each command runs pfctl in the tool's place.

class GetFirewallInfo : public AbstractExecCommand
{
public:
    GetFirewallInfo();
    ~GetFirewallInfo() override;
    int execute() override;
};

class EnableFireWall : public AbstractExecCommand
{
public:
    EnableFireWall();
    ~EnableFireWall() override;
    int execute() override;
};

class DisableFireWall : public AbstractExecCommand
{
public:
    DisableFireWall();
    ~DisableFireWall() override;
    int execute() override;
};

class ResetFireWallRules : public AbstractExecCommand
{
public:
    explicit ResetFireWallRules(const std::string& pfAnchor);
    ~ResetFireWallRules() override;
    int execute() override;

private:
    std::string m_pfAnchor;
};

// Loads a complete main ruleset that declares and fills the anchor itself;
// the anchor name is kept but not passed on. pfctl gets the tool's checked
// copy of the ruleset (`handedPath`), whose anchor files are copies too.
class ApplyFireWallRules : public AbstractExecCommand
{
public:
    ApplyFireWallRules(const std::string& pfAnchor, const std::string& pfConfFilePath,
                       const std::string& handedPath, HandedFiles handed);
    ~ApplyFireWallRules() override;
    int execute() override;

private:
    std::string m_pfAnchor;
    std::string m_pfConfFilePath;
    std::string m_handedPath;
    HandedFiles m_handed;
};
