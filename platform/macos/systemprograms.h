#pragma once

#include <QString>

// The system programs the platform layer runs itself, by absolute path. On
// macOS the root prefix is empty; elsewhere it points into the build tree,
// where the stand-ins of these programs live.
class SystemPrograms
{
public:
    enum class Program { Route, NetworkSetup, Ifconfig, Pfctl };

    static QString path(Program program);
};
