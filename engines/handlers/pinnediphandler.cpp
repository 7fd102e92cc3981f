/*
 * Turns on the management query while the command is being prepared, then answers each endpoint
 * question from the shared pool list; the site id is not used.
 */
#include "engines/handlers/pinnediphandler.h"

#include "backend/ippoollist.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/openvpn/abstractvpncommand.h"

PinnedIPHandler::PinnedIPHandler(const QString&, IpPoolList& pools)
    : m_pools(pools)
{
}

void PinnedIPHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    command.enableManagementQuery();
}

void PinnedIPHandler::onRemote(Remote& remote)
{
    IpPoolHandler::answerEndpointQuestion(remote, m_pools);
}
