#pragma once

// Shared by the connect-screen tests: server-site records with every offer
// the connect screen can show, and a stand-in for the screens' reports.

#include "frontend/qml/openvpnport.h"
#include "frontend/qml/openvpnprotocol.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "model/connectvia.h"
#include "model/geolocation.h"
#include "model/serversitedetails.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

namespace ConnectScreen {

using Props = ServerSiteProperties;

inline OpenVpnConnectionDetails offer(Props::Protocol protocol, int port, QList<QString> ciphers,
                                      const QString& auth = QString(), int stunnelPort = 0, bool obfuscated = false)
{
    return OpenVpnConnectionDetails(protocol, ciphers, port, auth, stunnelPort, obfuscated);
}

struct Spec {
    QString country = QStringLiteral("DEU");
    QString city = QStringLiteral("Berlin");
    QList<OpenVpnConnectionDetails> offers;
    // Not empty: the site can be reached through local shadowsocks.
    QSet<int> shadowSocksPorts;
    QList<ConnectVia*> openConnect;
    QList<int> wireGuardPorts = {1443};
    int dedicatedWireGuardPort = 0;
    QString dedicatedIp;
    QList<int> wsTunnelPorts;
    // The OpenVPN ports beside which the websocket tunnel runs.
    QList<int> wsTunnelBeside;
    GeoLocation location;
    bool openVpn = true;
    bool wireGuard = true;
    Props::ProxyType proxy = Props::PROXY_DIRECT;
};

inline ServerSiteDetails site(const Spec& spec)
{
    const QString id = spec.country + QLatin1Char('-') + (spec.dedicatedIp.isEmpty() ? spec.city : spec.dedicatedIp);
    return ServerSiteDetails(id, spec.country, QString(), spec.city,
                             OpenVpnConnection(spec.offers, !spec.shadowSocksPorts.isEmpty(), spec.shadowSocksPorts),
                             OpenConnectConnection(spec.openConnect, 0),
                             WireGuardConnection(spec.wireGuardPorts, spec.dedicatedWireGuardPort), spec.location,
                             spec.proxy, QHostAddress(), false, spec.dedicatedIp, spec.openVpn,
                             !spec.openConnect.isEmpty(), spec.wireGuard, spec.wsTunnelPorts, spec.wsTunnelBeside,
                             false);
}

// A site with everything: UDP 1194 and TCP 443 and 80, stunnel on the TCP
// offers, shadowsocks, the websocket tunnel beside TCP 443, OpenConnect
// both ways and WireGuard on two ports.
inline Spec fullSpec()
{
    Spec spec;
    spec.offers = {
        offer(Props::UDP, 1194, {QStringLiteral("AES-256-GCM"), QStringLiteral("AES-128-GCM")},
              QStringLiteral("SHA256")),
        offer(Props::TCP, 443, {QStringLiteral("AES-256-GCM"), QStringLiteral("CHACHA20-POLY1305")},
              QStringLiteral("SHA256"), 4443),
        offer(Props::TCP, 80, {QStringLiteral("AES-256-GCM")}, QStringLiteral("SHA512"), 8080),
    };
    spec.shadowSocksPorts = {8388, 443, 1080};
    spec.openConnect = {ConnectVia::UDP(), ConnectVia::TCP()};
    spec.wireGuardPorts = {51820, 1443};
    spec.wsTunnelPorts = {8459, 8458};
    spec.wsTunnelBeside = {443};
    return spec;
}

// Does what the QML screens do when the model moves a box: the port box
// shows the entry whose text equals setPortOpenVpnAt and reports it; the
// protocol boxes report the entry at their index.
class ScreenStandIn : public QObject
{
public:
    explicit ScreenStandIn(QmlGuiConnectModel* model)
        : m_model(model)
    {
        connect(model, &QmlGuiConnectModel::setPortOpenVpnAtChanged, this, &ScreenStandIn::portShown);
        connect(model, &QmlGuiConnectModel::setProtocolOpenVpnAtChanged, this, &ScreenStandIn::protocolShown);
        connect(model, &QmlGuiConnectModel::setIndexOpenConnectAtChanged, this, &ScreenStandIn::openConnectShown);
    }

    // Picks the entry as a user would, with the report and the activation.
    void pickPort(int index)
    {
        m_model->on_portSelect_openVpn243_currentIndexChanged(index, portItem(index));
        m_model->on_portSelect_openVpn243_activated();
    }

    void pickProtocol(int index)
    {
        m_model->on_protocolSelect_openVpn243_currentIndexChange(protocolItem(index));
        m_model->on_protocolSelect_openVpn243_activated();
    }

    QObject* portItem(int index) const { return m_model->getOpenVpnPort().value(index).value<OpenVpnPort*>(); }
    QObject* protocolItem(int index) const
    {
        return m_model->getOpenVpnProtocol().value(index).value<OpenVpnProtocol*>();
    }

private:
    void portShown()
    {
        const QVariantList items = m_model->getOpenVpnPort();
        for (int i = 0; i < items.size(); ++i) {
            auto* item = items.at(i).value<OpenVpnPort*>();
            if (item->getText() == m_model->getSetPortOpenVpnAt()) {
                m_model->on_portSelect_openVpn243_currentIndexChanged(i, item);
                return;
            }
        }
    }

    void protocolShown()
    {
        m_model->on_protocolSelect_openVpn243_currentIndexChange(protocolItem(m_model->getSetProtocolOpenVpnAt()));
    }

    void openConnectShown()
    {
        const QVariantList items = m_model->getOpenConnectProtocol();
        m_model->on_openConnectProtocolSelect_currentIndexChange(
            items.value(m_model->getSetIndexOpenConnectAt()).value<QObject*>());
    }

    QmlGuiConnectModel* m_model;
};

} // namespace ConnectScreen
