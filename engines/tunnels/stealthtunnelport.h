#pragma once

#include <QtGlobal>

// The local port of a stealth tunnel's forwarder on 127.0.0.1. The handlers
// draw one when they are made and keep it for their life; since some
// forwarders announce that they listen before they have bound the port
// (and then give up when it is taken), a port is tested by binding it
// before a forwarder is started on it, and drawn again while it is taken.
class StealthTunnelPort
{
public:
    static constexpr int LOWEST = 10000;
    static constexpr int HIGHEST = 20000;
    // Draws before giving up and keeping a taken port; the forwarder then
    // fails on it and says so.
    static constexpr int MAX_DRAWS = 64;

    // 10000 plus the upper half of v × 10001 for one 32-bit random v: every
    // port from 10000 to 20000, both included.
    static int randomPortBetween10000and20000();
    // The port as the rule gives it for one value v.
    static int portFor(quint32 value);
    // Whether a listener could bind 127.0.0.1:port now.
    static bool isFree(int port);
    // `current` when it is free, else newly drawn ports until one is.
    static int freePort(int current);
};
