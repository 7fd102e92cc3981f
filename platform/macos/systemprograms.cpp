/*
 * Maps each program to one fixed absolute path behind the build's root prefix, so callers start a
 * particular file and PATH is not searched.
 */
#include "platform/macos/systemprograms.h"

#include "buildconfig.h"

QString SystemPrograms::path(Program program)
{
    // The switch has no default, so a compiler can warn when a new program lacks a path.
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
    case Program::Ps:
        macOSPath = "/bin/ps";
        break;
    case Program::KillAll:
        macOSPath = "/usr/bin/killall";
        break;
    case Program::OsaScript:
        macOSPath = "/usr/bin/osascript";
        break;
    case Program::Security:
        macOSPath = "/usr/bin/security";
        break;
    case Program::PlistBuddy:
        macOSPath = "/usr/libexec/PlistBuddy";
        break;
    case Program::SystemProfiler:
        macOSPath = "/usr/sbin/system_profiler";
        break;
    case Program::LoginItems:
        macOSPath = "/usr/libexec/loginitems";
        break;
    }
    // The paths bring their own leading slash: an empty prefix gives /sbin/route, and /tmp/root
    // gives /tmp/root/sbin/route.
    return QStringLiteral(HALVOREN_SYSTEM_ROOT) + QLatin1String(macOSPath);
}
