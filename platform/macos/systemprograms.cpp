#include "platform/macos/systemprograms.h"

#include "buildconfig.h"

QString SystemPrograms::path(Program program)
{
    const char* macOSPath = "";
    switch (program) {
    case Program::Route:
        macOSPath = "/sbin/route";
        break;
    case Program::NetworkSetup:
        macOSPath = "/usr/sbin/networksetup";
        break;
    case Program::Ifconfig:
        macOSPath = "/sbin/ifconfig";
        break;
    case Program::Pfctl:
        macOSPath = "/sbin/pfctl";
        break;
    }
    return QStringLiteral(HALVOREN_SYSTEM_ROOT) + QLatin1String(macOSPath);
}
