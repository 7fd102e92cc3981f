/*
 * Ties the DNS stack and the outside-DNS blocker to the tunnel's life. Preparing the start command
 * pushes the before-connect servers, onUp pushes the after-connect ones, and onDown or the
 * program's end pops them. The blocker follows the state reports instead: it is created at
 * CONNECTED and released at RECONNECTING or at the end. It needs the program path saved during
 * preparation, so that call has to come first.
 */
#include "dnshandler.h"

#include "backend/dnsstack.h"
#include "backend/dnsstages.h"
#include "config/backendsettings.h"
#include "engines/openvpn/abstractvpncommand.h"
#include "engines/openvpn/pushedoptions.h"
#include "model/dnspreferenceaction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>
#include <QHostAddress>

DnsHandler::DnsHandler(QSharedPointer<VpnInterface> vpnInterface, DnsStack& dnsStack, bool blockOutsideDns)
    : m_vpnInterface(std::move(vpnInterface))
    , m_dnsStack(dnsStack)
    , m_blockOutsideDns(blockOutsideDns)
{
}

DnsHandler::~DnsHandler() = default;

void DnsHandler::onOpenVpnPrepareArguments(AbstractVpnCommand& command)
{
    m_tunnelProgramPath = command.getProgram();
    BackendSettings settings;
    m_dnsStack.pushBeforeConnect(DnsStages::getOnConnectDns(settings));
    // The tunnel's up and down reach us only as management notifications.
    command.enableManagementUpDown();
}

void DnsHandler::onOpenVpnFailedToStart()
{
    // The before-connect servers were pushed while the command was being prepared, so a start that
    // fails has them to undo as well.
    leaveConnection();
}

void DnsHandler::onOpenVpnTerminated()
{
    leaveConnection();
}

void DnsHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void DnsHandler::on(const OpenVpnStateConnected&)
{
    // A blocker already held is kept, so a second CONNECTED with no reconnect in between does not
    // create another.
    if (!m_blockOutsideDns || m_outsideDnsBlocker) {
        return;
    }
    qDebug() << "Blocking outside DNS";
    m_outsideDnsBlocker.reset(m_vpnInterface->getOutsideDnsBlocker(m_tunnelProgramPath));
}

void DnsHandler::on(const OpenVpnStateReconnecting&)
{
    unblockOutsideDns();
}

void DnsHandler::onUp(const PushedOptions& options)
{
    // The name is set first, so that the interface handed to the stack already carries it.
    m_vpnInterface->setInterfaceName(options.getInterfaceName());
    pushAfterConnect(options);
}

void DnsHandler::onDown(const PushedOptions&)
{
    m_dnsStack.popTo(DnsStack::afterConnect);
}

void DnsHandler::pushAfterConnect(const PushedOptions& options)
{
    BackendSettings settings;
    // Ad blocking wins over the after-connect preference, and the pushed servers count only when
    // that preference is PUSHED.
    if (settings.isAdBlockingDnsPreferred()) {
        m_dnsStack.pushAfterConnect(m_vpnInterface,
                                    DnsPreferenceAction::getDnsPreferenceActionAdBlocking().getNameServerDNSs());
        return;
    }
    if (settings.getDnsPreferenceActionAfterConnect().getPreference() != DnsPreferenceAction::PUSHED) {
        // NONE pushes an empty list: the stage is recorded, no server changes.
        m_dnsStack.pushAfterConnect(m_vpnInterface, DnsStages::getAfterConnectDns(settings));
        return;
    }
    const QList<QString> pushed = usablePushedDnsServers(options);
    // Also true when every pushed entry was dropped as no address. Unlike the NONE preference,
    // this records no after-connect stage.
    if (pushed.isEmpty()) {
        qDebug() << "No DNS servers pushed: the after-connect DNS is left as it is";
        return;
    }
    m_dnsStack.pushAfterConnect(m_vpnInterface, pushed);
}

QList<QString> DnsHandler::usablePushedDnsServers(const PushedOptions& options)
{
    // The server's words: one entry that is no address would make the
    // helper tool refuse the whole list, leaving the DNS outside the tunnel.
    QList<QString> servers;
    // Of three entries with a host name in the middle, the first and the third are returned. The
    // log shows at most 64 characters of a dropped one, since the server chooses its length.
    for (const QString& server : options.getDnsServers()) {
        const QHostAddress address(server);
        if (address.isNull()) {
            qWarning().noquote() << "Ignoring a pushed DNS server that is no address:" << server.left(64);
            continue;
        }
        servers.append(address.toString());
    }
    return servers;
}

void DnsHandler::leaveConnection()
{
    // Also restores "afterConnect" when the tunnel ended without a down.
    m_dnsStack.popTo(DnsStack::beforeConnect);
    unblockOutsideDns();
}

void DnsHandler::unblockOutsideDns()
{
    if (!m_blockOutsideDns) {
        return;
    }
    qDebug() << "Unblocking outside DNS";
    m_outsideDnsBlocker.reset();
}
