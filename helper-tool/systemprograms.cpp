/*
 * Turns each program value into a fixed absolute path behind the build's root prefix, and ties the
 * ownership test to whether such a prefix is in use.
 */
#include "helper-tool/systemprograms.h"

#include "helper-tool/securitycheck.h"
#include "kalvixbuild.h"

namespace SystemPrograms {

std::string path(Program program)
{
    const char* macOSPath = "";
    switch (program) {
    case Program::NetworkSetup:
        macOSPath = "/usr/sbin/networksetup";
        break;
    case Program::Route:
        macOSPath = "/sbin/route";
        break;
    case Program::Ifconfig:
        macOSPath = "/sbin/ifconfig";
        break;
    case Program::Pfctl:
        macOSPath = "/sbin/pfctl";
        break;
    case Program::Rm:
        macOSPath = "/bin/rm";
        break;
    }
    // The table's paths begin with a slash, so the prefix needs none at its end.
    return rootPrefix() + macOSPath;
}

std::string rootPrefix()
{
    return KALVIX_SYSTEM_ROOT;
}

bool trusted(const std::string& path, const std::string& root)
{
    return root.empty() || SecurityCheck::ownedByRootThroughout(path);
}

} // namespace SystemPrograms
