#pragma once

#include <QString>

// The system programs the platform layer runs itself, by absolute path. On
// macOS the root prefix is empty; elsewhere it points into the build tree,
// where the stand-ins of these programs live (and copies of ps and killall,
// which speak the same language on both systems).
class SystemPrograms
{
public:
    enum class Program {
        Route,
        NetworkSetup,
        Ifconfig,
        Pfctl,
        Ps,
        KillAll,
        OsaScript,
        Security,
        PlistBuddy,
        SystemProfiler,
        // Not a macOS program: where osascript has no place, the log-in
        // items are kept by this stand-in, driven by plain arguments.
        LoginItems,
    };

    static QString path(Program program);
};
