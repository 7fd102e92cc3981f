#pragma once

// Every operating-system operation the back end needs goes through this
// interface. The connection parameters and the settings migration only pass
// a reference to it on; the operations come with the platform layer.
class OsAbstraction
{
public:
    virtual ~OsAbstraction() = default;
};
