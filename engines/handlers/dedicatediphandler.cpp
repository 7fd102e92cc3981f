#include "engines/handlers/dedicatediphandler.h"

#include "backend/ippoollist.h"
#include "engines/handlers/ippoolhandler.h"
#include "engines/openvpn/abstractvpncommand.h"

#include <QDebug>

DedicatedIpHandler::DedicatedIpHandler(IpPoolList& pools)
    : m_pools(pools)
{
}

void DedicatedIpHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    const QHostAddress first = m_pools.getFirstIp();
    // An empty server item would reach the tunnel program as a server
    // without a name.
    if (first.isNull()) {
        qDebug() << "No dedicated server address for the start command";
    } else {
        command.addRemote(first);
    }
    command.enableManagementQuery();
}

void DedicatedIpHandler::onRemote(Remote& remote)
{
    IpPoolHandler::answerEndpointQuestion(remote, m_pools);
}
