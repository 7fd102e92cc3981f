#pragma once

// Marks a front end without a window. The front-end runnable asks whether
// every attached front end is one of these to know that nothing visible is
// left.
class Daemon
{
public:
    virtual ~Daemon() {}
};
