#pragma once

class OsAbstraction;

class OsAbstractionFactory
{
public:
    // A new operating-system layer of this platform, without parent; the
    // caller owns it.
    static OsAbstraction* create();
};
