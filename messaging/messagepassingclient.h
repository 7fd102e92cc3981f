#pragma once

class VpnBackend;
class VpnFrontendDispatcher;

// The front-end end of a transport.
class MessagePassingClient
{
public:
    virtual ~MessagePassingClient() {}
    // What the front ends talk to.
    virtual VpnBackend& getBackend() = 0;
    // Every GUI front end registers here; a late one gets the replay.
    virtual VpnFrontendDispatcher& getFrontendDispatcher() = 0;
    // Joins the client end to its server end.
    virtual void connect() = 0;
};
