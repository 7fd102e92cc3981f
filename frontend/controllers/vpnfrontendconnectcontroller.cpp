/*
 * Drives the connect screen: it keeps the current server site and the filter of the server list,
 * shows them through the QML model, and turns the model's selections into connection preferences
 * when the user connects. The boxes of a tunnel type are filled by a strategy object, which is
 * replaced whenever a tunnel type is applied, so the type has to be set before the boxes are
 * filled. Filling starts either from the stored settings or from what the screen shows. New server
 * lists enter through setServerSites, and connecting ends in a signal of the model.
 */
#include "vpnfrontendconnectcontroller.h"

#include "config/backendsettings.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "frontend/controllers/nullsetupconnectwidget.h"
#include "frontend/controllers/openconnectsetupconnectwidget.h"
#include "frontend/controllers/openvpn243setupconnectwidget.h"
#include "frontend/controllers/wireguardsetupconnectwidget.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "frontend/widgets/settingsdialog.h"
#include "messaging/newconfigdownloadedmessage.h"
#include "messaging/vpnconnectionstate.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/ipsecconnectionpreferences.h"
#include "model/openconnectconnectionpreferences.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/serversitedetailslistsholder.h"
#include "model/tunneltype.h"
#include "model/userstatistics.h"
#include "model/wireguardconnectionpreferences.h"

#include <QDebug>

namespace {
// The site made current when nothing else decides.
const QString FALLBACK_SERVER_SITE_ID = QStringLiteral("USA-Dallas");
} // namespace

// Begins with the OpenVPN strategy, so that m_setupStrategy can be called before a tunnel type has
// been applied.
VpnFrontendConnectController::VpnFrontendConnectController(QmlGuiConnectModel* model)
    : m_model(model)
    , m_setupStrategy(QSharedPointer<OpenVpn243SetupConnectWidget>::create(model))
{
}

VpnFrontendConnectController::~VpnFrontendConnectController() = default;

void VpnFrontendConnectController::setOsAbstraction(OsAbstraction* osAbstraction)
{
    m_osAbstraction = osAbstraction;
}

// The settings dialog opens only when both this and the OS layer are set.
void VpnFrontendConnectController::setVpnBackend(VpnBackend* backend)
{
    m_vpnBackend = backend;
}

// May stay null; connecting then counts no usage.
void VpnFrontendConnectController::setUserStatistics(UserStatistics* statistics)
{
    m_userStatistics = statistics;
}

// Read when the settings dialog is opened. A null state counts as a network that is not globally
// protected.
void VpnFrontendConnectController::setLastVpnConnectionState(QSharedPointer<VpnConnectionState> state)
{
    m_lastVpnConnectionState = std::move(state);
}

// Takes over a new list and decides which site is current. An empty list disables the controls and
// shows a blank site. Otherwise a pending default change comes first, then the site already chosen
// if the list still has it, then the default.
void VpnFrontendConnectController::setServerSites(ServerSiteDetailsLists serverSites)
{
    m_serverSites = std::move(serverSites);
    const bool present = !m_serverSites.isEmpty();
    m_model->enableServerSite(present);
    m_model->enableProtocolOpenVpn243(present);
    m_model->enableConnectProtocolSelect(present);
    m_model->enableConnect(present);
    // This branch returns before m_pickDefaultServerOnNextList is looked at, so a pending default
    // change outlasts an empty list and is applied with the next filled one.
    if (!present) {
        m_currentServerSite = ServerSiteDetails();
        setServerRelatedWidgets();
        setUpTunnelTypeSelectFromSettings();
        m_setupStrategy->setUpComboBoxesFromSettings(m_currentServerSite);
        return;
    }
    if (m_pickDefaultServerOnNextList) {
        // The flag works once: reset here, it lets later lists keep the site the user has chosen
        // since.
        m_pickDefaultServerOnNextList = false;
        setDefaultCurrentServerSite();
    } else if (m_serverSites.contains(m_currentServerSite)) {
        // Only takes the site's details anew; the widgets are not set up again on this path.
        setCurrentServerSite(m_currentServerSite.getId());
    } else {
        m_pickDefaultServerOnNextList = false;
        setDefaultCurrentServerSite();
    }
}

// Looks for a default in falling priority: the site saved in the connection preferences, then the
// nearest one if the user's location is known, then the fixed fallback. The id found need not be
// in the list, as setCurrentServerSiteString deals with a missing one.
void VpnFrontendConnectController::setDefaultCurrentServerSite()
{
    QString id = FALLBACK_SERVER_SITE_ID;
    GuiSettings settings;
    if (settings.isDefaultServerSiteSavedInConnectionPreferences()) {
        id = ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getServerSite().getId();
    } else if (settings.hasMyLocation() && !m_serverSites.isEmpty()) {
        // Sorting reorders m_serverSites itself, which is what makes entry 0 the nearest site.
        sortByProximity();
        id = m_serverSites[0].getId();
    }
    setCurrentServerSiteString(id);
}

// Makes the site with this id current and sets up the screen from the settings. If the id is
// unknown, say a saved default that is no longer offered, the first site takes its place, which is
// the nearest one when the location is known. An empty list gives a blank site.
void VpnFrontendConnectController::setCurrentServerSiteString(const QString& id)
{
    for (const ServerSiteDetails& site : m_serverSites.getAllServers()) {
        if (site.getId() == id) {
            setCurrentServerSiteFromSettings(site);
            return;
        }
    }
    // Has to be tested before entry 0 is read below.
    if (m_serverSites.isEmpty()) {
        setCurrentServerSiteFromSettings(ServerSiteDetails());
        return;
    }
    if (GuiSettings().hasMyLocation()) {
        sortByProximity();
    }
    setCurrentServerSiteFromSettings(m_serverSites[0]);
}

// The order matters: the widgets and the tunnel list read m_currentServerSite, and choosing the
// tunnel type replaces m_setupStrategy, so the boxes are filled last, by the new strategy.
void VpnFrontendConnectController::setCurrentServerSiteFromSettings(const ServerSiteDetails& site)
{
    m_currentServerSite = site;
    setServerRelatedWidgets();
    setUpTunnelTypeSelectFromSettings();
    m_setupStrategy->setUpComboBoxesFromSettings(m_currentServerSite);
}

// Changes only m_currentServerSite and leaves the screen to the caller. It searches the list of
// the shared holder and not m_serverSites; an unknown id gives that list's first site, an empty
// list a blank one.
void VpnFrontendConnectController::setCurrentServerSite(const QString& id)
{
    const ServerSiteDetailsLists lists =
        ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList();
    if (lists.isEmpty()) {
        m_currentServerSite = ServerSiteDetails();
        return;
    }
    for (const ServerSiteDetails& site : lists.getAllServers()) {
        if (site.getId() == id) {
            m_currentServerSite = site;
            return;
        }
    }
    m_currentServerSite = lists[0];
}

// Counterpart of setCurrentServerSiteFromSettings for a choice made by the user: the boxes are
// filled from what the screen shows, and the filter is kept for later refreshes. The same order
// applies, with the strategy called last.
void VpnFrontendConnectController::setCurrentServerSiteFromUISelection(const ServerSiteDetails& site,
                                                                       const GuiServerFilter& filter)
{
    m_currentServerSite = site;
    m_serverFilter = filter;
    setServerRelatedWidgets();
    setUpTunnelTypeSelectFromGui();
    m_setupStrategy->setUpComboBoxesFromUI(m_currentServerSite, m_serverFilter);
}

// Shows what depends on the site alone: flag, names, pinned and dedicated IP, favourite. Tunnel
// type and boxes are not touched.
void VpnFrontendConnectController::setServerRelatedWidgets()
{
    const CountryCode* country = CountryCode::findByIsoCode(m_currentServerSite.getCountryCode());
    m_model->setFlag(country->getFlag());
    m_model->setFlagSvg(country->getFlagSvg());
    m_model->setCountryName(country->getCountryName());
    m_model->setCityName(m_currentServerSite.getCityName());
    {
        // The block ends this settings object before the next one is created below.
        GuiSettings settings;
        setUpPinnedIp(settings);
    }
    setUpDedicatedIp();
    GuiSettings settings;
    // The site carries its own copy of the favourite mark, so it is refreshed from the settings
    // before the mark is read.
    m_currentServerSite.refresh(settings);
    m_model->setupFavorite(m_currentServerSite.hasFavorite());
}

void VpnFrontendConnectController::setUpTunnelTypeSelectFromSettings()
{
    GuiSettings settings;
    setUpTunnelTypeSelect(ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getTunnelType());
}

void VpnFrontendConnectController::setUpTunnelTypeSelectFromGui()
{
    if (m_serverFilter.hasSpecificCompatibleTunnelType()) {
        setUpTunnelTypeSelect(*m_serverFilter.getSpecificCompatibleTunnelType());
    }
    setUpTunnelTypeSelect(*m_model->getTunnelTypeSelected());
}

// Rebuilds the tunnel list with the types the current site supports, selects the wanted one and
// switches the screen to it. Since this ends in configureGuiFor, m_setupStrategy is a new object
// afterwards and its boxes still have to be filled by the caller.
void VpnFrontendConnectController::setUpTunnelTypeSelect(const TunnelType& tunnelType)
{
    m_model->clearTunnelSelect();
    for (TunnelType* type : TunnelType::tunnelTypes()) {
        if (m_currentServerSite.isTunnelSupported(*type)) {
            m_model->addItemToTunnelSelect(type->getName(), type);
        }
    }
    // With no match the earlier selection stays where the site offers it,
    // else the site's first type: the screen shows, and Connect sends, a
    // type the site has.
    const auto indexOf = [this](const TunnelType& wanted) {
        // Searches the list just built and compares by value. The result is a row of this site's
        // list, which differs from the position in TunnelType::tunnelTypes() as soon as an
        // unsupported type was left out.
        for (int i = 0; i < m_model->getTunnelTypesCount(); ++i) {
            const TunnelType* listed = m_model->getTunnelTypeAt(i);
            if (listed != nullptr && *listed == wanted) {
                return i;
            }
        }
        return -1;
    };
    int chosen = indexOf(tunnelType);
    if (chosen < 0) {
        // For example, if the wanted type is missing and the earlier selection is in row 1, chosen
        // becomes 1. If that is missing too, indexOf gives -1 and qMax(0, -1) gives row 0.
        chosen = qMax(0, indexOf(*m_model->getTunnelTypeSelected()));
    }
    // Fails only for an empty list, where chosen is 0 and the count is 0 as well; no row is set
    // then.
    if (chosen < m_model->getTunnelTypesCount()) {
        m_model->setIndexTunnelSelect(chosen, m_model->getTunnelTypeAt(chosen));
    }
    // With a single type there is nothing to choose. An empty list is not hidden by this.
    m_model->hideTunnelType(m_model->getTunnelTypesCount() == 1);
    configureGuiFor(*m_model->getTunnelTypeSelected());
}

// Shows the option group that belongs to the tunnel type, hides the others and creates the
// matching strategy. IPsec has no group of its own, so all three are hidden and a null strategy
// takes the calls. A new type needs a branch here and one in on_connect_clicked.
void VpnFrontendConnectController::configureGuiFor(const TunnelType& tunnelType)
{
    if (tunnelType == *TunnelType::OPENCONNECT()) {
        m_model->hideOpenVpn243ConfigWidget();
        m_model->showOpenConnectConfigWidget();
        m_model->hideWireGuardConfigWidget();
        m_setupStrategy = QSharedPointer<OpenConnectSetupConnectWidget>::create(m_model);
    } else if (tunnelType == *TunnelType::IPSEC()) {
        m_model->hideOpenVpn243ConfigWidget();
        m_model->hideOpenConnectConfigWidget();
        m_model->hideWireGuardConfigWidget();
        m_setupStrategy = QSharedPointer<NullSetupConnectWidget>::create(m_model);
    } else if (tunnelType == *TunnelType::WIREGUARD()) {
        m_model->hideOpenVpn243ConfigWidget();
        m_model->hideOpenConnectConfigWidget();
        m_model->showWireGuardConfigWidget();
        m_setupStrategy = QSharedPointer<WireGuardSetupConnectWidget>::create(m_model);
    } else {
        // An unknown type is logged and then treated as OpenVPN, so a strategy is set in any case.
        if (tunnelType != *TunnelType::OPENVPN243()) {
            qDebug().noquote() << "Unknown switch value" << tunnelType.getName();
        }
        m_model->showOpenVpn243ConfigWidget();
        m_model->hideOpenConnectConfigWidget();
        m_model->hideWireGuardConfigWidget();
        m_setupStrategy = QSharedPointer<OpenVpn243SetupConnectWidget>::create(m_model);
    }
    m_setupStrategy->updateCipherIcons(m_currentServerSite);
}

// Resets the screen to the stored preferences. The tunnel type goes first because it exchanges the
// strategy that fills the boxes further down.
void VpnFrontendConnectController::updateGUIFromSettings()
{
    {
        GuiSettings settings;
        setUpTunnelTypeSelect(
            ConnectionPreferences::createConnectionPreferencesFromSettings(settings)->getTunnelType());
    }
    setUpPinnedIp();
    setUpDedicatedIp();
    m_model->autoConnectOnStartUp(BackendSettings().autoConnectOnStartup());
    m_setupStrategy->setUpComboBoxesFromSettings(m_currentServerSite);
    // The icons were already updated when the tunnel type was applied, but the boxes have been
    // refilled since.
    m_setupStrategy->updateCipherIcons(m_currentServerSite);
}

// Same steps as updateGUIFromSettings, but tunnel type and boxes start from what the screen shows,
// together with the last filter, so that choices not yet stored survive the refresh.
void VpnFrontendConnectController::updateGUIFromLastSelection()
{
    setUpTunnelTypeSelect(*m_model->getTunnelTypeSelected());
    setUpPinnedIp();
    setUpDedicatedIp();
    m_model->autoConnectOnStartUp(BackendSettings().autoConnectOnStartup());
    m_setupStrategy->setUpComboBoxesFromUI(m_currentServerSite, m_serverFilter);
    m_setupStrategy->updateCipherIcons(m_currentServerSite);
}

// Reads the mark from the settings again, so a change made elsewhere shows up here.
void VpnFrontendConnectController::setUpFavorite()
{
    GuiSettings settings;
    m_currentServerSite.refresh(settings);
    m_model->setupFavorite(m_currentServerSite.hasFavorite());
}

// The text is set in both cases, but the label is shown only after a failed login; the success
// text replaces an older error.
void VpnFrontendConnectController::setLoginStatus(const NewConfigDownloadedMessage& message)
{
    if (message.isLoginFailed()) {
        m_model->setLoginStatusError(QStringLiteral("Configuration could not be downloaded\n"
                                                    "Please retry or Connect VPN to download config\n"
                                                    "Error: ")
                                     + message.getLoginErrorString());
    } else {
        m_model->setLoginStatusError(QStringLiteral("Login successful!"));
    }
    m_model->showLoginStatusError(message.isLoginFailed());
}

void VpnFrontendConnectController::setUpPinnedIp()
{
    GuiSettings settings;
    setUpPinnedIp(settings);
}

// Works with two separate facts: whether an address is remembered for the site, and whether
// pinning is turned on. Without an address the whole group is hidden. With one it is shown even
// while pinning is off, then struck through, so that the user can turn it on again.
void VpnFrontendConnectController::setUpPinnedIp(GuiSettings& settings)
{
    const QString id = m_currentServerSite.getId();
    const QHostAddress address = settings.getPinnedIP(id);
    if (address.isNull()) {
        m_model->hideRemoteIpWidget();
        m_model->hidePinServerIp();
        m_model->hideRemoteIp();
        m_model->hideRemoteIpLabel();
        m_model->hideRemoteIpForget();
    } else {
        const bool pinned = settings.hasPinnedIP(id);
        m_model->setCheckedPinServerIp(pinned);
        m_model->setToolTipPinServerIp(pinned ? QStringLiteral("Disable pinned IP address.")
                                              : QStringLiteral("Enable pinned IP address."));
        m_model->setTextRemoteIp(address.toString());
        m_model->enableLineThroughPinIp(!pinned);
        m_model->setToolTipRemoteIp(
            pinned
                ? QStringLiteral("Pinned IP is turned on.\nYour public IP address will be %1.").arg(address.toString())
                : QStringLiteral("Pinned IP is turned off.\nYour public IP address will be random."));
        m_model->showRemoteIpWidget();
        m_model->showPinServerIp();
        m_model->showRemoteIp();
        m_model->showRemoteIpLabel();
        m_model->showRemoteIpForget();
    }
    // The current site is a copy, so it has to take over pin changes that callers have just
    // written to the settings.
    m_currentServerSite.refresh(settings);
}

void VpnFrontendConnectController::setUpDedicatedIp()
{
    if (m_currentServerSite.hasDedicatedIp()) {
        m_model->showDedicatedIpWidget();
        m_model->showDedicatedIpLabel();
        m_model->showDedicatedIp();
        m_model->setTextDedicatedIp(m_currentServerSite.dedicatedIp());
    } else {
        m_model->hideDedicatedIpWidget();
        m_model->hideDedicatedIpLabel();
        m_model->hideDedicatedIp();
    }
}

// Builds the preferences that fit the selected tunnel type and hands them to the model, which
// emits the start signal; no connection is opened here. An unknown type is logged and ends without
// a signal.
void VpnFrontendConnectController::on_connect_clicked()
{
    if (m_userStatistics != nullptr) {
        m_userStatistics->addOneUsageToServer(m_currentServerSite);
    }
    const TunnelType& type = *m_model->getTunnelTypeSelected();
    QSharedPointer<ConnectionPreferences> preferences;
    if (type == *TunnelType::OPENVPN243()) {
        preferences = getOpenVPNConnectionPreferences();
        qDebug().noquote() << QStringLiteral("Connect OpenVPN 2.4 - connectVia: ")
                + preferences->getConnectVia().getName() + QStringLiteral(" - cipher: ")
                + m_setupStrategy->getCurrentConfigCipher().getDisplayPortAuthStealthName() + QStringLiteral(" ")
                + m_model->getCipherSelectOpenVpn243Text();
    } else if (type == *TunnelType::OPENCONNECT()) {
        // TCP stands in while the screen holds no valid protocol, the same rule as in
        // currentOpenConnectProtocol.
        const ConnectVia* via =
            m_model->isOpenConnectProtocolValid() ? m_model->getOpenConnectConnectViaProtocol() : ConnectVia::TCP();
        qDebug().noquote() << QStringLiteral("Connect OpenConnect - connectVia: ") + via->getName();
        preferences = QSharedPointer<OpenConnectConnectionPreferences>::create(m_currentServerSite, *via);
    } else if (type == *TunnelType::IPSEC()) {
        preferences = QSharedPointer<IpSecConnectionPreferences>::create(m_currentServerSite);
    } else if (type == *TunnelType::WIREGUARD()) {
        qDebug() << "Connect WireGuard";
        preferences =
            QSharedPointer<WireGuardConnectionPreferences>::create(m_currentServerSite, currentWireGuardPort());
    } else {
        qDebug().noquote() << "Can not connect, unknown tunnel type" << type.getName();
        return;
    }
    m_model->emitStartVpnSignal(preferences);
}

// Collects the OpenVPN choices from the screen. Without a valid protocol or port it still returns
// preferences, but with an empty port list, no secure tunnel and 0 for both tunnel ports.
QSharedPointer<ConnectionPreferences> VpnFrontendConnectController::getOpenVPNConnectionPreferences()
{
    const ConnectVia& via = *currentOpenVpn243Protocol();
    // Fetched once and kept, because another call may draw a different offer from the same entry;
    // authentication and port have to come from the same one.
    const OpenVpnConfigCipher offer = m_setupStrategy->getCurrentConfigCipher();
    if (!m_model->isOpenVpn243ProtocolValid() || !m_model->isOpenVpn243PortValid()) {
        qDebug() << "Connect OpenVPN 2.4 - WARNING: Protocol or Port not valid.";
        return QSharedPointer<OpenVpnConnectionPreferences>::create(
            m_currentServerSite, via, m_model->getCipherSelectOpenVpn243Text(), offer.getAuth(), offer.getPort(),
            QList<int>(), ConnectionParameterInterface::SECURETUNNEL_NONE, 0, 0);
    }
    // Stunnel first: with several ticked (which the model prevents) it wins.
    ConnectionParameterInterface::SecureTunnelMode mode = ConnectionParameterInterface::SECURETUNNEL_NONE;
    if (m_model->isCheckedSTunnelOpenVpn243()) {
        mode = ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
    } else if (m_model->isCheckedShadowSocksOpenVpn243()) {
        mode = ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
    } else if (m_model->isCheckedWsstunnel()) {
        mode = ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL;
    }
    // Both tunnel ports are passed whatever the mode is, so the mode alone tells which of them
    // matters.
    return QSharedPointer<OpenVpnConnectionPreferences>::create(
        m_currentServerSite, via, m_model->getCipherSelectOpenVpn243Text(), offer.getAuth(), offer.getPort(),
        m_model->getComboBoxConfigOpenVpn243Port().getPort(), mode, m_model->getCurrentSelectedShadowSocksPort(),
        currentWsstunnelPort());
}

// Runs the settings dialog and then brings the screen up to date. The dialog blocks, so its
// results are read only after it has been closed.
void VpnFrontendConnectController::on_settings_linkActivated()
{
    // Without an OS layer and a back end there is nothing to edit with; the
    // screen refreshes as after a dialog closed without changes.
    bool defaultServerChanged = false;
    bool updateGui = false;
    if (m_osAbstraction != nullptr && m_vpnBackend != nullptr) {
        const bool globallyProtected
            = !m_lastVpnConnectionState.isNull() && m_lastVpnConnectionState->isNetworkGloballyProtected();
        SettingsDialog dialog(m_model->getQWidget(), *m_osAbstraction, *m_vpnBackend, globallyProtected, true);
        dialog.exec();
        defaultServerChanged = dialog.isDefaultServerChanged();
        updateGui = dialog.updateGui();
    }
    // The lists may have changed while the dialog was open, so the current site is settled again
    // before anything is redrawn.
    setServerSites(ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList());
    if (defaultServerChanged) {
        setDefaultCurrentServerSite();
        // Set after the setServerSites call above, which would otherwise use it up. The new
        // default is thus applied now and once more when the next list arrives.
        m_pickDefaultServerOnNextList = true;
    }
    if (updateGui) {
        m_model->emitUpdateGUI();
    }
    // Comes last, so that it redraws the site and the lists settled above.
    updateGUIFromLastSelection();
}

// Stored at once, without a save step.
void VpnFrontendConnectController::on_autoConnectOnStartUp_clicked()
{
    BackendSettings().setAutoConnectOnStartup(m_model->isAutoConnectOnStartup());
}

// The checkbox already has its new state after the click, so that state is stored as it is.
void VpnFrontendConnectController::on_pinServerIp_clicked()
{
    GuiSettings settings;
    settings.setHasPinnedIP(m_currentServerSite.getId(), m_model->isPinServerIpChecked());
    setUpPinnedIp(settings);
}

void VpnFrontendConnectController::on_remoteIp_clicked()
{
    // Clicking the address toggles pinning.
    GuiSettings settings;
    // A click on the address leaves the checkbox alone, so the opposite of its state is stored:
    // checked gives false. setUpPinnedIp then brings the checkbox in line.
    settings.setHasPinnedIP(m_currentServerSite.getId(), !m_model->isPinServerIpChecked());
    setUpPinnedIp(settings);
}

// Drops the remembered address, while unpinning only turns its use off. The group is then set up
// again from what the settings still hold.
void VpnFrontendConnectController::on_remoteIpForget_clicked()
{
    GuiSettings settings;
    settings.forgetPinnedIP(m_currentServerSite.getId());
    setUpPinnedIp(settings);
}

// Drops the filter first, since a type wanted by the server list must not override the one just
// picked. The tunnel list stays as it is because the site has not changed; only the strategy and
// its boxes are renewed.
void VpnFrontendConnectController::on_tunnelTypeSelect_activated()
{
    m_serverFilter = GuiServerFilter();
    configureGuiFor(*m_model->getTunnelTypeSelected());
    m_setupStrategy->setUpComboBoxesFromUI(m_currentServerSite, m_serverFilter);
}

// A choice made on the connect screen drops the filter of the server list.
void VpnFrontendConnectController::on_protocolSelect_openVpn243_activated()
{
    // Passes the current site again, so that boxes depending on this choice are refilled from the
    // screen. The other activated handlers below work the same way.
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

void VpnFrontendConnectController::on_openConnectProtocolSelect_activated()
{
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

void VpnFrontendConnectController::on_wireguardPortSelect_activated()
{
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

void VpnFrontendConnectController::on_portSelect_openVpn243_activated()
{
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

void VpnFrontendConnectController::on_cipherSelect_openVpn243_activated()
{
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

void VpnFrontendConnectController::on_wsstunnelPortSelect_activated()
{
    setCurrentServerSiteFromUISelection(m_currentServerSite, GuiServerFilter());
}

// Only the icons follow an index change. The boxes are not refilled here, as refilling changes the
// index itself.
void VpnFrontendConnectController::on_portSelect_openVpn243_currentIndexChanged()
{
    m_setupStrategy->updateCipherIcons(m_currentServerSite);
}

void VpnFrontendConnectController::on_cipherSelect_openVpn243_currentIndexChanged()
{
    m_setupStrategy->updateCipherIcons(m_currentServerSite);
}

// Writes the mark to the settings and refreshes the site's copy. The model is not informed;
// setUpFavorite does that.
void VpnFrontendConnectController::setFavorite(bool favorite)
{
    GuiSettings settings;
    if (favorite) {
        settings.setHasFavorite(m_currentServerSite.getId());
    } else {
        settings.forgetHasFavorite(m_currentServerSite.getId());
    }
    m_currentServerSite.refresh(settings);
}

// This and the five methods below only switch whether an option can be used; they do not tick or
// untick it.
void VpnFrontendConnectController::setStunnelEnabled()
{
    m_model->setEnableSTunnel(true);
}

void VpnFrontendConnectController::setStunnelDisabled()
{
    m_model->setEnableSTunnel(false);
}

void VpnFrontendConnectController::setShadowSocksEnabled()
{
    m_model->setEnableShadowSocks(true);
}

void VpnFrontendConnectController::setShadowSocksDisabled()
{
    m_model->setEnableShadowSocks(false);
}

void VpnFrontendConnectController::setWsstunnelEnabled()
{
    m_model->setEnableWsstunnel(true);
}

void VpnFrontendConnectController::setWsstunnelDisabled()
{
    m_model->setEnableWsstunnel(false);
}

TunnelType* VpnFrontendConnectController::getTunnelType() const
{
    return m_model->getTunnelTypeSelected();
}

// The answer depends on the strategy in place, and with OpenVPN two calls may give different
// offers of one entry. Keep the result where several of its values are needed.
OpenVpnConfigCipher VpnFrontendConnectController::getCurrentConfigCipher() const
{
    return m_setupStrategy->getCurrentConfigCipher();
}

QString VpnFrontendConnectController::getCurrentCipherString() const
{
    return m_setupStrategy->getCurrentCipherString();
}

// UDP stands in while no valid protocol is selected, whereas OpenConnect falls back to TCP.
ConnectVia* VpnFrontendConnectController::currentOpenVpn243Protocol() const
{
    return m_model->isOpenVpn243ProtocolValid() ? m_model->getConnectViaProtocolVpn243() : ConnectVia::UDP();
}

ConnectVia* VpnFrontendConnectController::currentOpenConnectProtocol() const
{
    return m_model->isOpenConnectProtocolValid() ? m_model->getOpenConnectConnectViaProtocol() : ConnectVia::TCP();
}

// A default-constructed WireGuardPort supplies the port when the screen has no valid one.
int VpnFrontendConnectController::currentWireGuardPort() const
{
    return m_model->isWireGuardPortValid() ? m_model->getWireGuardPort() : WireGuardPort().getPort();
}

int VpnFrontendConnectController::currentWsstunnelPort() const
{
    return m_model->isWsstunnelPortValid() ? m_model->getWsstunnelPort() : WsTunnelPort().getPort();
}

// Sorts the controller's own list in place, so indexes into m_serverSites taken earlier no longer
// fit. Callers first check that the user's location is known.
void VpnFrontendConnectController::sortByProximity()
{
    m_serverSites.sortList(GuiServerSitesOrder::PROXIMITYORDER()->getComparator());
}
