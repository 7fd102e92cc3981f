#include "helper-tool/systemprograms.h"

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
    return std::string(KALVIX_SYSTEM_ROOT) + macOSPath;
}

} // namespace SystemPrograms
