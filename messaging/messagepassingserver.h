#pragma once

class VpnBackend;
class VpnFrontend;

// The back-end end of a transport.
class MessagePassingServer
{
public:
    virtual ~MessagePassingServer() {}
    // What the back end talks to: every call reaches the front ends of this
    // transport.
    virtual VpnFrontend& getFrontend() = 0;
    // Takes ownership; the back end is destroyed with the server end.
    virtual void addBackend(VpnBackend* backend) = 0;
};
