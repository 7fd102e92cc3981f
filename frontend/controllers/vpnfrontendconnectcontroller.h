#pragma once

#include "frontend/controllers/guiserverfilter.h"
#include "model/openvpnconfigcipher.h"
#include "model/serversitedetails.h"
#include "model/serversitedetailslists.h"

#include <QSharedPointer>
#include <QString>

class AbstractSetupConnectWidget;
class ConnectVia;
class ConnectionPreferences;
class GuiSettings;
class NewConfigDownloadedMessage;
class OsAbstraction;
class QmlGuiConnectModel;
class TunnelType;
class UserStatistics;
class VpnBackend;
class VpnConnectionState;

// The logic behind the connect screen: which server site is current, which
// tunnel types it offers and which setup strategy fills their choices, the
// user's pinned-IP, favourite and auto-connect choices, and the connection
// preferences a Connect press sends. Everything it shows goes through the
// model, which owns it.
class VpnFrontendConnectController
{
public:
    explicit VpnFrontendConnectController(QmlGuiConnectModel* model);
    ~VpnFrontendConnectController();
    VpnFrontendConnectController(const VpnFrontendConnectController&) = delete;
    VpnFrontendConnectController& operator=(const VpnFrontendConnectController&) = delete;

    // Services, set by the owner before the screen is used; not owned.
    void setOsAbstraction(OsAbstraction* osAbstraction);
    void setVpnBackend(VpnBackend* backend);
    void setUserStatistics(UserStatistics* statistics);
    void setLastVpnConnectionState(QSharedPointer<VpnConnectionState> state);

    void setServerSites(ServerSiteDetailsLists serverSites);
    // The saved default server, else the nearest, else "USA-Dallas".
    void setDefaultCurrentServerSite();
    void setCurrentServerSiteFromUISelection(const ServerSiteDetails& site, const GuiServerFilter& filter);
    void updateGUIFromSettings();
    void updateGUIFromLastSelection();
    void setUpFavorite();
    // Shows the result of a configuration download.
    void setLoginStatus(const NewConfigDownloadedMessage& message);

    // Handlers of the screen.
    void on_connect_clicked();
    void connectVPN() { on_connect_clicked(); }
    void on_settings_linkActivated();
    void on_autoConnectOnStartUp_clicked();
    void on_pinServerIp_clicked();
    void on_remoteIp_clicked();
    void on_remoteIpForget_clicked();
    void on_tunnelTypeSelect_activated();
    void on_protocolSelect_openVpn243_activated();
    void on_openConnectProtocolSelect_activated();
    void on_wireguardPortSelect_activated();
    void on_portSelect_openVpn243_activated();
    void on_cipherSelect_openVpn243_activated();
    void on_wsstunnelPortSelect_activated();
    void on_portSelect_openVpn243_currentIndexChanged();
    void on_cipherSelect_openVpn243_currentIndexChanged();
    void setFavorite(bool favorite);

    // Stealth switches, used by the model when the OpenVPN protocol changes.
    void setStunnelEnabled();
    void setStunnelDisabled();
    void setShadowSocksEnabled();
    void setShadowSocksDisabled();
    void setWsstunnelEnabled();
    void setWsstunnelDisabled();

    ServerSiteDetails getCurrentServerInfo() const { return m_currentServerSite; }
    TunnelType* getTunnelType() const;
    OpenVpnConfigCipher getCurrentConfigCipher() const;
    QString getCurrentCipherString() const;
    ConnectVia* currentOpenVpn243Protocol() const;
    ConnectVia* currentOpenConnectProtocol() const;
    int currentWireGuardPort() const;
    int currentWsstunnelPort() const;
    UserStatistics* getUserStatistics() const { return m_userStatistics; }

    // Steps of the above, also called by the model when it is built.
    void setCurrentServerSiteString(const QString& id);
    void setCurrentServerSiteFromSettings(const ServerSiteDetails& site);
    // Takes the site from the front end's current list; redraws nothing.
    void setCurrentServerSite(const QString& id);
    void setServerRelatedWidgets();
    void setUpTunnelTypeSelectFromSettings();
    void setUpTunnelTypeSelectFromGui();
    void setUpTunnelTypeSelect(const TunnelType& tunnelType);
    // Shows the type's area and installs its strategy; fills no box.
    void configureGuiFor(const TunnelType& tunnelType);
    void setUpPinnedIp();
    void setUpPinnedIp(GuiSettings& settings);
    void setUpDedicatedIp();
    QSharedPointer<ConnectionPreferences> getOpenVPNConnectionPreferences();

private:
    void sortByProximity();

    QmlGuiConnectModel* m_model;
    ServerSiteDetails m_currentServerSite;
    GuiServerFilter m_serverFilter;
    OsAbstraction* m_osAbstraction = nullptr;
    QSharedPointer<VpnConnectionState> m_lastVpnConnectionState;
    VpnBackend* m_vpnBackend = nullptr;
    UserStatistics* m_userStatistics = nullptr;
    ServerSiteDetailsLists m_serverSites;
    QSharedPointer<AbstractSetupConnectWidget> m_setupStrategy;
    // Set when the settings changed the default server: the next non-empty
    // list picks it again even if the current site is still listed.
    bool m_pickDefaultServerOnNextList = false;
};
