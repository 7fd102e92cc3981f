#pragma once

#include "engines/openvpn/nullhandler.h"

#include <QString>

class IpPoolList;

// Makes the tunnel program ask for its endpoint and answers with the IP
// pools' first address, as the IP pool handler does; part of every
// connection, so that a pinned server address is used.
class PinnedIPHandler : public NullHandler
{
public:
    // `siteId` is the server site's id; the pinned pool itself was put into
    // the list by the connect sequence.
    PinnedIPHandler(const QString& siteId, IpPoolList& pools);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onRemote(Remote& remote) override;

private:
    IpPoolList& m_pools;
};
