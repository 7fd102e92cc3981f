#pragma once

// What a command line selects: one mode of the program. The parser makes
// it, main runs it and deletes it; run() gives the process exit code.
// Runnables that need signals also derive from QObject, first.
class AbstractRunnable
{
public:
    virtual ~AbstractRunnable() {}
    virtual int run() = 0;
};
