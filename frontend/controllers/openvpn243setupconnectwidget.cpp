/*
 * Fills the protocol, port, cipher and tunnel options of the connect model for one server site and
 * selects an entry in each. A selection, read from the stored preferences or from the current
 * boxes, passes through four steps in a fixed order: the ports depend on the chosen protocol, the
 * ciphers on the chosen port, and the tunnel options on both. The steps pass their results on
 * through the model, not through return values, so moving one of them would make it work with the
 * choice of the previous site.
 */
#include "openvpn243setupconnectwidget.h"

#include "frontend/controllers/guiserverfilter.h"
#include "frontend/qml/qmlguiconnectmodel.h"
#include "model/connectionpreferences.h"
#include "model/connectvia.h"
#include "model/guisettings.h"

#include <QDebug>

#include <algorithm>

OpenVpn243SetupConnectWidget::OpenVpn243SetupConnectWidget(QmlGuiConnectModel* model)
    : AbstractSetupConnectWidget(model)
{
}

void OpenVpn243SetupConnectWidget::setUpComboBoxesFromSettings(const ServerSiteDetails& site)
{
    GuiSettings settings;
    const QSharedPointer<ConnectionPreferences> preferences =
        ConnectionPreferences::createConnectionPreferencesFromSettings(settings);
    const OpenVpnConfigurationModel selection = selectionOf(*preferences);
    setUpProtocolCB(site, GuiServerFilter(), selection);
    setUpPortAuthBox(site, GuiServerFilter(), selection);
    setUpCipherCB(site, selection);
    // Mode and WsTunnel port travel beside the selection, because that is built with flags for
    // STunnel and ShadowSocks only.
    setUpStealthOptions(site, GuiServerFilter(), selection, preferences->getSecureTunnelMode(),
                        preferences->getWsTunnelPort());
}

void OpenVpn243SetupConnectWidget::setUpComboBoxesFromUI(const ServerSiteDetails& site, const GuiServerFilter& filter)
{
    // All of it read before anything is refilled: refilling the protocol
    // box on the way unticks what only TCP carries. The stealth step then
    // drops what the refilled boxes cannot carry.
    const OpenVpnConfigurationModel selection = getSelectionCipherFromUI();
    const int mode = getSecureTunnelModeFromUI();
    const int wsTunnelPort = getWsTunnelPortFromUI();
    setUpProtocolCB(site, filter, selection);
    setUpPortAuthBox(site, filter, selection);
    setUpCipherCB(site, selection);
    setUpStealthOptions(site, filter, selection, mode, wsTunnelPort);
}

void OpenVpn243SetupConnectWidget::updateCipherIcons(const ServerSiteDetails& /*site*/)
{
    m_model->setObsTCPInfoVisibility(m_model->getComboBoxConfigOpenVpn243Port().isObsTCP());
}

OpenVpnConfigCipher OpenVpn243SetupConnectWidget::getCurrentConfigCipher()
{
    // Without a valid port entry a default-made one is asked, so the model is not read for an
    // entry it does not have.
    return chosenPortOr(ComboBoxConfigCipher()).getConfigByCipher(m_model->getCipherTextOpenVpn243());
}

QString OpenVpn243SetupConnectWidget::getCurrentCipherString()
{
    return m_model->getCipherTextOpenVpn243();
}

OpenVpnConfigurationModel OpenVpn243SetupConnectWidget::getSelectionCipherFromSettings()
{
    GuiSettings settings;
    // The temporary shared pointer lives until the end of this statement, long enough for
    // selectionOf() to read the preferences and return its own object.
    return selectionOf(*ConnectionPreferences::createConnectionPreferencesFromSettings(settings));
}

OpenVpnConfigurationModel OpenVpn243SetupConnectWidget::getSelectionCipherFromUI()
{
    // A protocol without a port, or the reverse, is no usable selection; the default-made one
    // takes its place.
    if (!m_model->isOpenVpn243ProtocolValid() || !m_model->isOpenVpn243PortValid()) {
        return OpenVpnConfigurationModel();
    }
    return OpenVpnConfigurationModel(m_model->getCipherTextOpenVpn243(),
                                     ServerSiteProperties::protocolToString(static_cast<ServerSiteProperties::Protocol>(
                                         m_model->getProtocolTypeOpenVpn243())),
                                     m_model->getComboBoxConfigOpenVpn243Port().getPort(),
                                     m_model->isCheckedSTunnelOpenVpn243(), m_model->isCheckedShadowSocksOpenVpn243(),
                                     m_model->getCurrentSelectedShadowSocksPort());
}

void OpenVpn243SetupConnectWidget::setUpProtocolCB(const ServerSiteDetails& site, const GuiServerFilter& filter,
                                                   const OpenVpnConfigurationModel& selection)
{
    // Filling comes first, since the selection step searches the entries now in the box.
    fillProtocolCBOptions(site);
    selectProtocolCBOption(selection, filter);
}

void OpenVpn243SetupConnectWidget::fillProtocolCBOptions(const ServerSiteDetails& site)
{
    m_model->clearProtocolOpenVpn243();
    // Enabled again only if the site offers a protocol; otherwise the box stays empty and locked.
    m_model->enableProtocolOpenVpn243(false);
    const QList<ConnectVia*> protocols = site.supportedOpenVpnConnectVia();
    for (ConnectVia* protocol : protocols) {
        m_model->addItemToProtocolOpenVpn243(protocol->getDisplayName(), protocol);
    }
    if (!protocols.isEmpty()) {
        m_model->enableProtocolOpenVpn243(true);
    }
}

void OpenVpn243SetupConnectWidget::selectProtocolCBOption(const OpenVpnConfigurationModel& selection,
                                                          const GuiServerFilter& filter)
{
    // Selects the first entry equal in value to the wanted one and tells whether there was one, so
    // that the callers below can fall back in turn.
    auto selectFirst = [this](const ConnectVia& wanted) {
        for (int i = 0; i < m_model->getCountProtocolOpenVpn243(); ++i) {
            const ConnectVia* item = m_model->getItemAtConnectViaProtocolVpn243(i);
            if (item != nullptr && *item == wanted) {
                m_model->setIndexProtocolOpenVpn243(i);
                return true;
            }
        }
        return false;
    };
    // The stealth-server filter demands its own way to connect.
    if (filter.hasSpecificCompatibleConnectVia() && selectFirst(*filter.getSpecificCompatibleConnectVia())) {
        // The user's selection is not tried any more. With UDP and TCP listed, a filter that
        // demands TCP sets index 1 even if UDP was selected; if the site lacks the demanded
        // protocol, the selection decides after all.
        return;
    }
    // A site without the chosen protocol: its first one, chosen out loud,
    // so that the screen shows what the model holds.
    if (!selectFirst(selection.getProtocol()) && m_model->getCountProtocolOpenVpn243() > 0) {
        m_model->setIndexProtocolOpenVpn243(0);
    }
}

void OpenVpn243SetupConnectWidget::setUpPortAuthBox(const ServerSiteDetails& site, const GuiServerFilter& filter,
                                                    const OpenVpnConfigurationModel& selection)
{
    fillPortAuthBoxOptions(site);
    selectPortAuthBoxOption(site, filter, selection);
}

void OpenVpn243SetupConnectWidget::fillPortAuthBoxOptions(const ServerSiteDetails& site)
{
    m_model->clearPortOpenVpn243();
    m_model->enablePortOpenVpn243(false);
    // currentProtocol() reads the protocol box, so that one must be set up before: the list holds
    // the entries for the chosen protocol alone.
    for (const ComboBoxConfigCipher& entry :
         ComboBoxConfigCipher::getComboBoxConfigCipherList(site, *currentProtocol())) {
        // The screens find the entry to show by this text.
        m_model->addItemToPortOpenVpn243(entry.getDisplayPort(), entry);
    }
    if (m_model->getCountPortOpenVpn243() > 0) {
        m_model->enablePortOpenVpn243(true);
    }
}

void OpenVpn243SetupConnectWidget::selectPortAuthBoxOption(const ServerSiteDetails& site, const GuiServerFilter& filter,
                                                           const OpenVpnConfigurationModel& selection)
{
    // The wish is first turned into a whole entry for this site and filter, then looked up by
    // comparing entries, not by their display text.
    const ComboBoxConfigCipher target = selection.getComboBoxConfigCipher(site, filter);
    bool found = false;
    for (int i = 0; i < m_model->getCountPortOpenVpn243(); ++i) {
        const ComboBoxConfigCipher item = m_model->getItemAtComboBoxConfigOpenVpn243Port(i);
        if (item == target) {
            // The loop runs on after a match, so among equal entries the last one stays selected.
            m_model->setIndexPortOpenVpn243(i, item);
            found = true;
        }
    }
    // The entry of another protocol or site is not in this list: the first
    // one, so that the screen shows what the model holds.
    if (!found && m_model->getCountPortOpenVpn243() > 0) {
        m_model->setIndexPortOpenVpn243(0, m_model->getItemAtComboBoxConfigOpenVpn243Port(0));
    }
}

void OpenVpn243SetupConnectWidget::setUpCipherCB(const ServerSiteDetails& site,
                                                 const OpenVpnConfigurationModel& selection)
{
    // With no valid port entry, the site's default for the current protocol supplies the ciphers.
    const ComboBoxConfigCipher port =
        chosenPortOr(ComboBoxConfigCipher(site.getDefaultCipherFor(currentProtocol()->protocol)));
    fillCipherCBOptions(port);
    selectCipherCBOption(port, selection);
}

void OpenVpn243SetupConnectWidget::fillCipherCBOptions(const ComboBoxConfigCipher& port)
{
    m_model->clearCipherOpenVpn243();
    m_model->enableCipherOpenVpn243(false);
    for (const QString& cipher : port.getCiphers()) {
        m_model->addItemToCipherOpenVpn243(cipher);
    }
    if (m_model->getCountCipherOpenVpn243() > 0) {
        m_model->enableCipherOpenVpn243(true);
    }
}

void OpenVpn243SetupConnectWidget::selectCipherCBOption(const ComboBoxConfigCipher& port,
                                                        const OpenVpnConfigurationModel& selection)
{
    const QList<QString> ciphers = port.getCiphers();
    // A port with a single cipher leaves no choice, so that cipher is set even if the selection
    // names another. With none or several, the selection answers for this port.
    m_model->setCipherOpenVpn243(ciphers.size() == 1 ? ciphers.first() : selection.getCipher(port));
}

// Works in three stages: switch all options off, offer what site, protocol and port can carry,
// then tick at most one. It needs the protocol and port boxes in their final state.
void OpenVpn243SetupConnectWidget::setUpStealthOptions(const ServerSiteDetails& site, const GuiServerFilter& filter,
                                                       const OpenVpnConfigurationModel& selection, int secureTunnelMode,
                                                       int wsTunnelPort)
{
    // Each return further down relies on this reset: an option not expressly switched on
    // afterwards is neither offered nor ticked.
    m_model->setEnableSTunnel(false);
    m_model->setCheckedSTunnel(false);
    m_model->setEnableShadowSocks(false);
    m_model->setCheckedShadowSocks(false);
    m_model->setEnableWsstunnel(false);
    m_model->setCheckedWsstunnel(false);
    m_model->clearWsstunnel();

    // A proxy already stands between us and the server.
    if (currentProtocol()->isProxy() || !m_model->isOpenVpn243PortValid()) {
        return;
    }

    // A property of the chosen port entry, so the answer can change when only the port does.
    if (m_model->hasSTunnelPortOpenVpn243()) {
        m_model->setEnableSTunnel(true);
    }

    // ss-local relays TCP only: OpenVPN over UDP through it never comes up.
    const bool shadowSocks = site.supportLocalShadowSocks() && currentProtocol()->protocol == ServerSiteProperties::TCP;
    if (shadowSocks) {
        m_model->setEnableShadowSocks(true);
    }
    if (site.supportLocalShadowSocks()) {
        // Also over UDP, hidden: the user's port goes along with the request
        // and is there again on TCP.
        QList<int> ports = site.getSupportedLocalShadowSocksPorts().values();
        // Sorted so that the box lists the ports in ascending order, whatever order the site gives
        // them in.
        std::sort(ports.begin(), ports.end());
        m_model->initializeShadowSocksPortListAndIndex(ports, selection.getShadowSocksPort());
    }

    if (site.isWsTunnelSupported() && chosenPortAllowsWsTunnel(site)) {
        QList<int> ports = site.getWsTunnelRemotePortList();
        std::sort(ports.begin(), ports.end());
        for (int port : ports) {
            m_model->addItemToWsstunnel(WsTunnelPort(port));
        }
        // Looks for the wanted port in the sorted list: with 443 and 80 offered and 443 wanted,
        // the entries are 80 and 443 and index 1 is set. If the port is not offered, no index is
        // set here.
        for (int i = 0; i < m_model->getCountWsstunnelPort(); ++i) {
            if (m_model->getItemAtWsstunnelPort(i) == wsTunnelPort) {
                m_model->setIndexWsstunnelPort(i);
                break;
            }
        }
        if (m_model->getCountWsstunnelPort() > 0) {
            m_model->setEnableWsstunnel(true);
        }
    }

    // The filter outranks the stored or shown mode. If that mode is STunnel, ShadowSocks is ticked
    // all the same, and the return keeps the switch below from ticking a second option.
    if (shadowSocks && filter.useShadowSocks()) {
        m_model->setCheckedShadowSocks(true);
        return;
    }
    // The mode may stem from another site, protocol or port, so each case tests support again.
    // ShadowSocks ticked on TCP, for instance, stays unticked after a change to UDP and leaves
    // only a line in the log.
    switch (secureTunnelMode) {
    case ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS:
        if (shadowSocks) {
            m_model->setCheckedShadowSocks(true);
        } else {
            qDebug() << "Warning: ShadowSocks was selected but not supported";
        }
        break;
    case ConnectionParameterInterface::SECURETUNNEL_STUNNEL:
        if (m_model->hasSTunnelPortOpenVpn243()) {
            m_model->setCheckedSTunnel(true);
        } else {
            qDebug() << "Warning: STunnel was selected but not supported";
        }
        break;
    case ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL:
        if (site.isWsTunnelSupported() && m_model->getCountWsstunnelPort() > 0 && chosenPortAllowsWsTunnel(site)) {
            m_model->setCheckedWsstunnel(true);
        } else {
            qDebug() << "Warning: WsTunnel was selected but not supported or no valid port found";
        }
        break;
    // SECURETUNNEL_NONE and unknown values end here, with no tunnel ticked.
    default:
        m_model->setCheckedSTunnel(false);
        m_model->setCheckedShadowSocks(false);
        m_model->setCheckedWsstunnel(false);
        break;
    }
}

// The order of the tests settles which mode counts should more than one box be ticked: WsTunnel
// before STunnel before ShadowSocks.
int OpenVpn243SetupConnectWidget::getSecureTunnelModeFromUI()
{
    if (m_model->isCheckedWsstunnel()) {
        return ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL;
    }
    if (m_model->isCheckedSTunnelOpenVpn243()) {
        return ConnectionParameterInterface::SECURETUNNEL_STUNNEL;
    }
    if (m_model->isCheckedShadowSocksOpenVpn243()) {
        return ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS;
    }
    return ConnectionParameterInterface::SECURETUNNEL_NONE;
}

int OpenVpn243SetupConnectWidget::getWsTunnelPortFromUI()
{
    // Without a valid entry the port of a default-made WsTunnelPort is used, so the caller gets a
    // number in either case.
    return m_model->isWsstunnelPortValid() ? m_model->getWsstunnelPort() : WsTunnelPort().getPort();
}

// UDP stands in while the box has no valid choice, so the later steps can follow the returned
// pointer even for a site without protocols.
ConnectVia* OpenVpn243SetupConnectWidget::currentProtocol()
{
    return m_model->isOpenVpn243ProtocolValid() ? m_model->getConnectViaProtocolVpn243() : ConnectVia::UDP();
}

// One mode becomes two flags, of which at most one is true. With SECURETUNNEL_WSSTUNNEL both are
// false, so that mode cannot be told from the result.
OpenVpnConfigurationModel OpenVpn243SetupConnectWidget::selectionOf(const ConnectionPreferences& preferences)
{
    // Preferences of another tunnel type answer with the base values.
    return OpenVpnConfigurationModel(
        preferences.getCipherName(), ServerSiteProperties::protocolToString(preferences.getProtocol()),
        preferences.getOpenVpnPorts(),
        preferences.getSecureTunnelMode() == ConnectionParameterInterface::SECURETUNNEL_STUNNEL,
        preferences.getSecureTunnelMode() == ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS,
        preferences.getShadowSocksPort());
}

// Returns a copy, so callers may pass a temporary as the fallback.
ComboBoxConfigCipher OpenVpn243SetupConnectWidget::chosenPortOr(const ComboBoxConfigCipher& fallback)
{
    return m_model->isOpenVpn243PortValid() ? m_model->getComboBoxConfigOpenVpn243Port() : fallback;
}

bool OpenVpn243SetupConnectWidget::chosenPortAllowsWsTunnel(const ServerSiteDetails& site)
{
    if (!m_model->isOpenVpn243PortValid()) {
        return false;
    }
    const QList<int> ports = m_model->getComboBoxConfigOpenVpn243Port().getPort();
    // An entry can stand for several ports, and only one with exactly one port qualifies. For 443
    // alone the site is asked about 443; for 443 and 1194 together, or for an empty list, the
    // answer is false without asking.
    return ports.size() == 1 && site.isWsTunnelSupportedForPort(ports.first());
}
