/*
 * Holds the state of the connect screen as properties and passes the user's actions on to the
 * controller. The controller pushes values in through the setters and list methods, which store
 * them and emit change signals for the QML. In the other direction, the on_ handlers record what
 * the screen reports and then, in most cases, call the controller without arguments, so the record
 * must be complete by then. The model owns the QObject items of its lists, while remembered
 * selections are kept apart from them and outlive a cleared list.
 */
#include "qmlguiconnectmodel.h"

#include "frontend/controllers/vpnfrontendconnectcontroller.h"
#include "frontend/qml/openconnectprotocol.h"
#include "frontend/qml/openvpnport.h"
#include "frontend/qml/openvpnprotocol.h"
#include "frontend/qml/tunneltypelist.h"
#include "model/connectvia.h"
#include "model/guisettings.h"
#include "model/serversitedetailslistsholder.h"
#include "model/tunneltype.h"

#include <QDebug>
#include <QTimer>

namespace {
// The QVariants of the list properties carry these types.
void registerListItemTypes()
{
    // The first four lists hold pointers to QObject items, so the pointer types are registered;
    // the last two hold plain values and register the value types themselves.
    qRegisterMetaType<OpenVpnProtocol*>();
    qRegisterMetaType<OpenConnectProtocol*>();
    qRegisterMetaType<OpenVpnPort*>();
    qRegisterMetaType<TunnelTypeList*>();
    qRegisterMetaType<WireGuardPort>();
    qRegisterMetaType<WsTunnelPort>();
}

// The screens may still hold an item of a list being cleared while one of
// their handlers runs, so items go at the next pass of the event loop.
template <typename Item> void releaseItems(QList<Item*>& items)
{
    // as_const keeps the loop from detaching, and so copying, an implicitly shared list.
    for (Item* item : std::as_const(items)) {
        item->deleteLater();
    }
    // Drops the pointers only. The objects are already queued for deletion and no longer belong to
    // the list, so the destructor cannot delete them a second time.
    items.clear();
}

// Keeps the order, so an index on the screen is also an index into the member list. For a pointer
// list the variants carry just the pointers: ownership stays with the model, and the variants must
// not be used once the items are released.
template <typename Item> QVariantList toVariantList(const QList<Item>& items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const Item& item : items) {
        list.append(QVariant::fromValue(item));
    }
    return list;
}

// Guards list reads by index. With three items 0 to 2 pass and 3 fails; -1, which a combo box
// reports for no selection, fails too, and an empty list rejects every index.
template <typename Item> bool inRange(const QList<Item>& items, int index)
{
    return index >= 0 && index < items.size();
}
} // namespace

QmlGuiConnectModel::QmlGuiConnectModel(QObject* parent, QWidget* parentWidget)
    : QObject(parent)
    , m_controller(QSharedPointer<VpnFrontendConnectController>::create(this))
    , m_parentWidget(parentWidget)
{
    registerListItemTypes();
    // The controller received `this` in the initialiser list, but these calls wait for the body,
    // when the model's members are all built and can take what the controller sets.
    m_controller->setServerSites(ServerSiteDetailsLists());
    m_controller->setServerRelatedWidgets();
    m_controller->updateGUIFromSettings();
    // Raised only when the shared holder has no site at all; otherwise the flag keeps its initial
    // value.
    if (ServerSiteDetailsListsHolder::getServerSiteDetailsListsHolder()->getServerSiteDetailsList().isEmpty()) {
        m_serverListEmpty = true;
        emit serverListEmptyChanged();
    }
}

QmlGuiConnectModel::~QmlGuiConnectModel()
{
    // Items still in the lists are deleted directly rather than through the event loop. The port
    // lists made of values need no such step.
    qDeleteAll(m_openVpnProtocols);
    qDeleteAll(m_openConnectProtocols);
    qDeleteAll(m_openVpnPorts);
    qDeleteAll(m_tunnelTypes);
}

// Builds a new list at every read. A screen that keeps an old one does not see items added later
// until the change signal makes it read the property again.
QVariantList QmlGuiConnectModel::getOpenVpnProtocol() const
{
    return toVariantList(m_openVpnProtocols);
}

QVariantList QmlGuiConnectModel::getOpenConnectProtocol() const
{
    return toVariantList(m_openConnectProtocols);
}

QVariantList QmlGuiConnectModel::getOpenVpnPort() const
{
    return toVariantList(m_openVpnPorts);
}

QVariantList QmlGuiConnectModel::getWireGuardPortVariantList() const
{
    return toVariantList(m_wireGuardPorts);
}

QVariantList QmlGuiConnectModel::getTunnelTypeList() const
{
    return toVariantList(m_tunnelTypes);
}

QVariantList QmlGuiConnectModel::getWsstunnelPortVariantList() const
{
    return toVariantList(m_wsTunnelPorts);
}

// Like the plain setters that follow, this stores first and emits second, because a binding reads
// the property while the signal is being handled. There is no test for equality, so setting the
// same value notifies again.
void QmlGuiConnectModel::enableServerSite(bool enable)
{
    m_serverSiteEnable = enable;
    emit serverSiteEnableChanged();
}

void QmlGuiConnectModel::enableProtocolOpenVpn243(bool enable)
{
    m_protocolOpenVpnEnable = enable;
    emit protocolOpenVpnEnableChanged();
}

void QmlGuiConnectModel::enableConnectProtocolSelect(bool enable)
{
    m_protocolOpenConnectEnable = enable;
    emit protocolOpenConnectEnableChanged();
}

void QmlGuiConnectModel::enableConnect(bool enable)
{
    m_connectEnable = enable;
    emit connectEnableChanged();
}

void QmlGuiConnectModel::setFlag(const QString& flag)
{
    m_countryFlag = flag;
    emit countryFlagChanged();
}

// Shares its signal with setFlag(), so a change to either form of the flag makes bindings to both
// read again.
void QmlGuiConnectModel::setFlagSvg(const QString& flag)
{
    m_countryFlagSvg = flag;
    emit countryFlagChanged();
}

void QmlGuiConnectModel::setCountryName(const QString& name)
{
    m_countryName = name;
    emit countryNameChanged();
}

void QmlGuiConnectModel::setCityName(const QString& name)
{
    m_cityName = name;
    emit cityNameChanged();
}

void QmlGuiConnectModel::hideTunnelType(bool onlyOne)
{
    m_enableTunnelType = onlyOne;
    emit enableTunnelTypeChanged();
}

void QmlGuiConnectModel::setCipherOpenVpn243(const QString& cipher)
{
    m_cipherTextOpenVpn = cipher;
    emit cipherTextOpenVpnChanged();
}

void QmlGuiConnectModel::autoConnectOnStartUp(bool enable)
{
    m_enableAutoConnect = enable;
    emit enableAutoConnectChanged();
}

void QmlGuiConnectModel::setCheckedPinServerIp(bool checked)
{
    m_checkPinServerIp = checked;
    emit checkPinServerIpChanged();
}

void QmlGuiConnectModel::setToolTipPinServerIp(const QString& toolTip)
{
    m_toolTipPinSerIp = toolTip;
    emit toolTipPinSerIpChanged();
}

void QmlGuiConnectModel::enableLineThroughPinIp(bool enable)
{
    m_lineThroughPinIp = enable;
    emit lineThroughPinIpChanged();
}

void QmlGuiConnectModel::setToolTipRemoteIp(const QString& toolTip)
{
    m_toolTipRemoteIp = toolTip;
    emit toolTipRemoteIpChanged();
}

void QmlGuiConnectModel::setTextRemoteIp(const QString& text)
{
    m_textRemoteIp = text;
    emit textRemoteIpChanged();
}

// The show and hide pairs from here on switch one flag apiece. The flag of a widget and those of
// its parts are independent: hiding the remote IP widget leaves the flags of its label and its
// forget link as they were.
void QmlGuiConnectModel::showRemoteIpWidget()
{
    m_enableRemoteIpWidget = true;
    emit enableRemoteIpWidgetChanged();
}

void QmlGuiConnectModel::hideRemoteIpWidget()
{
    m_enableRemoteIpWidget = false;
    emit enableRemoteIpWidgetChanged();
}

void QmlGuiConnectModel::showPinServerIp()
{
    m_enablePinServerIp = true;
    emit enablePinServerIpChanged();
}

void QmlGuiConnectModel::hidePinServerIp()
{
    m_enablePinServerIp = false;
    emit enablePinServerIpChanged();
}

void QmlGuiConnectModel::showRemoteIp()
{
    m_enableRemoteIp = true;
    emit enableRemoteIpChanged();
}

void QmlGuiConnectModel::hideRemoteIp()
{
    m_enableRemoteIp = false;
    emit enableRemoteIpChanged();
}

void QmlGuiConnectModel::showRemoteIpLabel()
{
    m_enableRemoteIpLabel = true;
    emit enableRemoteIpLabelChanged();
}

void QmlGuiConnectModel::hideRemoteIpLabel()
{
    m_enableRemoteIpLabel = false;
    emit enableRemoteIpLabelChanged();
}

void QmlGuiConnectModel::showRemoteIpForget()
{
    m_enableRemoteIpForget = true;
    emit enableRemoteIpForgetChanged();
}

void QmlGuiConnectModel::hideRemoteIpForget()
{
    m_enableRemoteIpForget = false;
    emit enableRemoteIpForgetChanged();
}

void QmlGuiConnectModel::showDedicatedIpWidget()
{
    m_enableDedicatedIpWidget = true;
    emit enableDedicatedIpWidgetChanged();
}

void QmlGuiConnectModel::hideDedicatedIpWidget()
{
    m_enableDedicatedIpWidget = false;
    emit enableDedicatedIpWidgetChanged();
}

void QmlGuiConnectModel::showDedicatedIpLabel()
{
    m_enableDedicatedIpLabel = true;
    emit enableDedicatedIpLabelChanged();
}

void QmlGuiConnectModel::hideDedicatedIpLabel()
{
    m_enableDedicatedIpLabel = false;
    emit enableDedicatedIpLabelChanged();
}

void QmlGuiConnectModel::showDedicatedIp()
{
    m_enableDedicatedIp = true;
    emit enableDedicatedIpChanged();
}

void QmlGuiConnectModel::hideDedicatedIp()
{
    m_enableDedicatedIp = false;
    emit enableDedicatedIpChanged();
}

void QmlGuiConnectModel::setTextDedicatedIp(const QString& text)
{
    m_textDedicatedIp = text;
    emit textDedicatedIpChanged();
}

void QmlGuiConnectModel::showOpenConnectConfigWidget()
{
    m_enableOpenConnectConfigWidget = true;
    emit enableOpenConnectConfigWidgetChanged();
}

void QmlGuiConnectModel::hideOpenConnectConfigWidget()
{
    m_enableOpenConnectConfigWidget = false;
    emit enableOpenConnectConfigWidgetChanged();
}

void QmlGuiConnectModel::showOpenVpn243ConfigWidget()
{
    m_enableOpenVpnConfigWidget = true;
    emit enableOpenVpnConfigWidgetChanged();
}

void QmlGuiConnectModel::hideOpenVpn243ConfigWidget()
{
    m_enableOpenVpnConfigWidget = false;
    emit enableOpenVpnConfigWidgetChanged();
}

void QmlGuiConnectModel::showWireGuardConfigWidget()
{
    m_enableWireGuardConfigWidget = true;
    emit enableWireGuardConfigWidgetChanged();
}

void QmlGuiConnectModel::hideWireGuardConfigWidget()
{
    m_enableWireGuardConfigWidget = false;
    emit enableWireGuardConfigWidgetChanged();
}

void QmlGuiConnectModel::setEnableSTunnel(bool enable)
{
    m_enableSTunnel = enable;
    emit enableSTunnelChanged();
}

void QmlGuiConnectModel::setEnableShadowSocks(bool enable)
{
    m_enableShadowsocks = enable;
    emit enableShadowsocksChanged();
}

void QmlGuiConnectModel::setEnableWsstunnel(bool enable)
{
    m_enableWsstunnel = enable;
    emit enableWsstunnelChanged();
}

// The icon comes back through setCheckedShadowSocks(true), which sets the same flag.
void QmlGuiConnectModel::hideStealthIcon()
{
    m_enableStealthIcon = false;
    emit enableStealthIconChanged();
}

void QmlGuiConnectModel::hideStealthLabel()
{
    m_enableStealthLabel = false;
    emit enableStealthLabelChanged();
}

void QmlGuiConnectModel::setObsTCPInfoVisibility(bool visible)
{
    m_enableObsTCPInfo = visible;
    emit enableObsTCPInfoChanged();
}

// Writes the flag that the three setChecked methods for the tunnels also change, so whichever call
// comes last decides.
void QmlGuiConnectModel::setSSLInfoVisibility(bool visible)
{
    m_enableSSLInfo = visible;
    emit enableSSLInfoChanged();
}

void QmlGuiConnectModel::enablePortOpenVpn243(bool enable)
{
    m_enablePortOpenVpnSelection = enable;
    emit enablePortOpenVpnSelectionChanged();
}

void QmlGuiConnectModel::enableCipherOpenVpn243(bool enable)
{
    m_enableCipherOpenVpnSelection = enable;
    emit enableCipherOpenVpnSelectionChanged();
}

void QmlGuiConnectModel::enableOpenConnect(bool enable)
{
    m_enableOpenConnectSelection = enable;
    emit enableOpenConnectSelectionChanged();
}

void QmlGuiConnectModel::enableWireGuard(bool enable)
{
    m_enableWireGuardSelection = enable;
    emit enableWireGuardSelectionChanged();
}

// Tells the screen which entry to show and nothing more: the index is not checked and the
// remembered protocol stays the same. The protocol changes when the screen reports the item back.
void QmlGuiConnectModel::setIndexOpenConnect(int index)
{
    m_setIndexOpenConnectAt = index;
    emit setIndexOpenConnectAtChanged();
}

void QmlGuiConnectModel::setShowConnectDrawer(bool show)
{
    m_showConnectDrawer = show;
    emit showConnectDrawerChanged();
}

void QmlGuiConnectModel::setLoginStatusError(const QString& text)
{
    m_loginStatusError = text;
    emit loginStatusErrorChanged();
}

void QmlGuiConnectModel::showLoginStatusError(bool hasError)
{
    m_loginStatusHasError = hasError;
    emit loginStatusHasErrorChanged();
}

// Only displays the state. Use setFavorite() when the controller has to be told as well.
void QmlGuiConnectModel::setupFavorite(bool favorite)
{
    m_favorite = favorite;
    emit favoriteChanged();
}

// Stored unchecked, since getWireGuardPort() tests the range when it reads the port.
void QmlGuiConnectModel::setIndexWireGuardPort(int index)
{
    m_indexWireGuardPort = index;
    emit indexWireGuardPortChanged();
}

void QmlGuiConnectModel::setIndexWsstunnelPort(int index)
{
    m_indexWsstunnelPort = index;
    emit indexWsstunnelPortChanged();
}

// Stores without a signal, unlike autoConnectOnStartUp(), which writes the same member and
// notifies.
void QmlGuiConnectModel::setEnableAutoConnect(bool enable)
{
    m_enableAutoConnect = enable;
}

// Stunnel, shadowsocks and the websocket tunnel exclude one another, so ticking one unticks the
// other two. Both of those flags are cleared before the first signal goes out, so a handler does
// not find two options ticked at once.
void QmlGuiConnectModel::setCheckedSTunnel(bool checked)
{
    if (checked) {
        m_checkShadowsocks = false;
        m_checkWsstunnel = false;
        m_enableStealthIcon = false;
        emit enableStealthIconChanged();
        m_enableSSLInfo = true;
        emit enableSSLInfoChanged();
        emit checkShadowsocksChanged();
        emit checkWsstunnelChanged();
    } else {
        // Unticking hides only the SSL information that belongs to stunnel; the other two options
        // are left alone.
        m_enableSSLInfo = false;
        emit enableSSLInfoChanged();
    }
    m_checkSTunnel = checked;
    emit checkSTunnelChanged();
}

// The mirror image of setCheckedSTunnel(): here the stealth icon is switched on and the SSL
// information off.
void QmlGuiConnectModel::setCheckedShadowSocks(bool checked)
{
    if (checked) {
        m_checkSTunnel = false;
        m_checkWsstunnel = false;
        m_enableStealthIcon = true;
        emit enableStealthIconChanged();
        m_enableSSLInfo = false;
        emit enableSSLInfoChanged();
        emit checkSTunnelChanged();
        emit checkWsstunnelChanged();
    } else {
        // Only the icon that belongs to shadowsocks goes away; the other two options keep their
        // state.
        m_enableStealthIcon = false;
        emit enableStealthIconChanged();
    }
    m_checkShadowsocks = checked;
    emit checkShadowsocksChanged();
}

// The websocket tunnel has neither icon nor SSL information of its own. Ticking it therefore hides
// both, while unticking it has nothing to hide and changes just its own flag.
void QmlGuiConnectModel::setCheckedWsstunnel(bool checked)
{
    if (checked) {
        m_checkSTunnel = false;
        m_checkShadowsocks = false;
        m_enableStealthIcon = false;
        emit enableStealthIconChanged();
        m_enableSSLInfo = false;
        emit enableSSLInfoChanged();
        emit checkShadowsocksChanged();
        emit checkSTunnelChanged();
    }
    m_checkWsstunnel = checked;
    emit checkWsstunnelChanged();
}

// The selected protocol is not reset. It is the ConnectVia pointer taken from an item, not the
// item itself, and the getters go on preferring it to the first entry of a refilled list.
void QmlGuiConnectModel::clearProtocolOpenVpn243()
{
    releaseItems(m_openVpnProtocols);
    emit openVpnProtocolListChanged();
}

// The model owns the new item until the list is cleared or the model is destroyed. The signal is
// sent per item, so adding four protocols makes the screen read the list four times.
void QmlGuiConnectModel::addItemToProtocolOpenVpn243(const QString& text, ConnectVia* protocol)
{
    m_openVpnProtocols.append(new OpenVpnProtocol(text, protocol));
    emit openVpnProtocolListChanged();
}

void QmlGuiConnectModel::clearOpenConnect()
{
    releaseItems(m_openConnectProtocols);
    emit openConnectProtocolListChanged();
}

void QmlGuiConnectModel::addItemToOpenConnect(QString text, ConnectVia* protocol)
{
    m_openConnectProtocols.append(new OpenConnectProtocol(std::move(text), protocol));
    emit openConnectProtocolListChanged();
}

void QmlGuiConnectModel::clearPortOpenVpn243()
{
    releaseItems(m_openVpnPorts);
    // The index the screen reported belonged to the old list; a shorter
    // new one must not be read at it.
    m_currentOpenVpnPortIndex = 0;
    emit openVpnPortListChanged();
}

// The selected port is not set here; it follows when the screen reports its current entry.
void QmlGuiConnectModel::addItemToPortOpenVpn243(const QString& text, ComboBoxConfigCipher port)
{
    m_openVpnPorts.append(new OpenVpnPort(text, std::move(port)));
    emit openVpnPortListChanged();
}

// The list signal goes out while the old index is still in place. A handler that asks for the port
// at that moment gets the default one, because an index of, say, 2 fails the range test on the
// empty list.
void QmlGuiConnectModel::clearWireGuard()
{
    m_wireGuardPorts.clear();
    emit wireguardPortListChanged();
    // Signalled only when the index really moves, so a screen already at the first entry is not
    // disturbed.
    if (m_indexWireGuardPort != 0) {
        m_indexWireGuardPort = 0;
        emit indexWireGuardPortChanged();
    }
}

void QmlGuiConnectModel::addItemToWireGuard(WireGuardPort port)
{
    m_wireGuardPorts.append(port);
    emit wireguardPortListChanged();
}

// The selected tunnel type is kept, as it is held apart from the released items.
void QmlGuiConnectModel::clearTunnelSelect()
{
    releaseItems(m_tunnelTypes);
    emit tunnelTypeListChanged();
}

void QmlGuiConnectModel::addItemToTunnelSelect(QString text, TunnelType* tunnel)
{
    m_tunnelTypes.append(new TunnelTypeList(std::move(text), tunnel));
    emit tunnelTypeListChanged();
}

// Selects as well as displays, unlike setIndexOpenConnect(). An index outside the list, such as 2
// with two protocols, changes nothing and sends no signal.
void QmlGuiConnectModel::setIndexProtocolOpenVpn243(int index)
{
    if (!inRange(m_openVpnProtocols, index)) {
        return;
    }
    m_setProtocolOpenVpnAt = index;
    m_selectedOpenVpnProtocol = m_openVpnProtocols.at(index)->getProtocol();
    // Done before the signal, so the tunnel options already match the new protocol when the screen
    // reacts.
    applyStealthAvailability();
    emit setProtocolOpenVpnAtChanged();
}

// The screen is given the display port rather than a position, so the index goes unused. The port
// used for connecting is not touched: that one is stored by
// on_portSelect_openVpn243_currentIndexChanged().
void QmlGuiConnectModel::setIndexPortOpenVpn243(int /*index*/, ComboBoxConfigCipher port)
{
    m_setPortOpenVpnAt = port.getDisplayPort();
    emit setPortOpenVpnAtChanged();
}

// The entries are plain values, so there is nothing to release. The chosen cipher text is kept.
void QmlGuiConnectModel::clearCipherOpenVpn243()
{
    m_cipherOpenVpnList.clear();
    emit cipherOpenVpnListChanged();
}

void QmlGuiConnectModel::addItemToCipherOpenVpn243(const QString& cipher)
{
    m_cipherOpenVpnList.append(cipher);
    emit cipherOpenVpnListChanged();
}

// Index and tunnel are stored as given, without a look at the list, so the caller must pass a pair
// that belongs together. A null tunnel makes getTunnelTypeSelected() return its default.
void QmlGuiConnectModel::setIndexTunnelSelect(int index, TunnelType* tunnel)
{
    m_setIndexTunnelType = index;
    m_selectedTunnelType = tunnel;
    emit setIndexTunnelTypeChanged();
}

void QmlGuiConnectModel::initializeShadowSocksPortListAndIndex(const QList<int>& ports, int selectedPort)
{
    m_shadowSocksPorts.clear();
    for (int port : ports) {
        if (port == selectedPort) {
            // The size before appending is the position this port is about to take. For ports 443
            // and 8443 with 8443 selected, the list holds one entry at the match, giving index 1.
            // If the port occurs twice, the last occurrence wins.
            m_shadowSocksIndex = int(m_shadowSocksPorts.size());
        }
        m_shadowSocksPorts.append(QVariant(port));
    }
    // Both signals wait until the list is complete, and the list comes first because the index has
    // a meaning only within it.
    emit shadowSocksPortListChanged();
    emit shadowSocksPortChanged();
}

void QmlGuiConnectModel::setShadowSocksPortIndex(int index)
{
    // The screen reports its index back through on_shadowSocksPort_currentIndexChanged(). Without
    // this test a change would echo between the screen and the model.
    if (index == m_shadowSocksIndex) {
        return;
    }
    m_shadowSocksIndex = index;
    emit shadowSocksPortChanged();
}

// Follows the same order as clearWireGuard(): list first, then the index if it was not already 0.
void QmlGuiConnectModel::clearWsstunnel()
{
    m_wsTunnelPorts.clear();
    emit wsstunnelPortListChanged();
    if (m_indexWsstunnelPort != 0) {
        m_indexWsstunnelPort = 0;
        emit indexWsstunnelPortChanged();
    }
}

void QmlGuiConnectModel::addItemToWsstunnel(WsTunnelPort port)
{
    m_wsTunnelPorts.append(port);
    emit wsstunnelPortListChanged();
}

// The user's own change: the controller is told before the signal, so it already knows the new
// value when the screens react.
void QmlGuiConnectModel::setFavorite(bool favorite)
{
    m_favorite = favorite;
    m_controller->setFavorite(favorite);
    emit favoriteChanged();
}

// Gives the OpenVPN type until a tunnel has been chosen.
TunnelType* QmlGuiConnectModel::getTunnelTypeSelected() const
{
    return m_selectedTunnelType != nullptr ? m_selectedTunnelType : TunnelType::OPENVPN243();
}

// Falls back in steps: the remembered selection, then the first listed protocol, then UDP. A
// caller thus gets a usable protocol even before the screen has reported one.
ConnectVia* QmlGuiConnectModel::getConnectViaProtocolVpn243() const
{
    if (m_selectedOpenVpnProtocol != nullptr) {
        return m_selectedOpenVpnProtocol;
    }
    if (!m_openVpnProtocols.isEmpty() && m_openVpnProtocols.first()->getProtocol() != nullptr) {
        return m_openVpnProtocols.first()->getProtocol();
    }
    return ConnectVia::UDP();
}

// Takes the same steps as getConnectViaProtocolVpn243() but returns the number of the protocol.
// Change both together, or they will disagree about what is selected.
int QmlGuiConnectModel::getProtocolTypeOpenVpn243() const
{
    if (m_selectedOpenVpnProtocol != nullptr) {
        return m_selectedOpenVpnProtocol->protocol;
    }
    if (!m_openVpnProtocols.isEmpty() && m_openVpnProtocols.first()->getProtocol() != nullptr) {
        return m_openVpnProtocols.first()->getProtocol()->protocol;
    }
    return ServerSiteProperties::UDP;
}

// The same steps as for OpenVPN, except that the last resort is TCP.
ConnectVia* QmlGuiConnectModel::getOpenConnectConnectViaProtocol() const
{
    if (m_selectedOpenConnectProtocol != nullptr) {
        return m_selectedOpenConnectProtocol;
    }
    if (!m_openConnectProtocols.isEmpty() && m_openConnectProtocols.first()->getProtocol() != nullptr) {
        return m_openConnectProtocols.first()->getProtocol();
    }
    return ConnectVia::TCP();
}

// Returns the port last reported by the screen. No list is consulted, so check
// isOpenVpn243PortValid() before relying on it.
ComboBoxConfigCipher QmlGuiConnectModel::getComboBoxConfigOpenVpn243Port() const
{
    return m_selectedOpenVpnPort;
}

// An unusable index yields the port of a default WireGuardPort, whereas getItemAtWireGuardPort()
// answers 0 in that case.
int QmlGuiConnectModel::getWireGuardPort() const
{
    // The index comes from the screen and may be left from a longer list.
    return inRange(m_wireGuardPorts, m_indexWireGuardPort) ? m_wireGuardPorts.at(m_indexWireGuardPort).getPort()
                                                           : WireGuardPort().getPort();
}

int QmlGuiConnectModel::getWsstunnelPort() const
{
    return inRange(m_wsTunnelPorts, m_indexWsstunnelPort) ? m_wsTunnelPorts.at(m_indexWsstunnelPort).getPort()
                                                          : WsTunnelPort().getPort();
}

// A result of 0 means that no port can be given, either because the list is empty or because the
// index lies outside it.
int QmlGuiConnectModel::getCurrentSelectedShadowSocksPort() const
{
    if (m_shadowSocksPorts.isEmpty()) {
        qDebug() << "Warning: no valid shadowsocks port availble";
        return 0;
    }
    // A single port is returned whatever the index says, so an index of 3 left from a longer list
    // does no harm here.
    if (m_shadowSocksPorts.size() == 1) {
        return m_shadowSocksPorts.first().toInt();
    }
    return inRange(m_shadowSocksPorts, m_shadowSocksIndex) ? m_shadowSocksPorts.at(m_shadowSocksIndex).toInt() : 0;
}

// Valid means only that there is something to choose from; the same holds for the three checks
// that follow.
bool QmlGuiConnectModel::isOpenVpn243ProtocolValid() const
{
    return !m_openVpnProtocols.isEmpty();
}

bool QmlGuiConnectModel::isOpenConnectProtocolValid() const
{
    return !m_openConnectProtocols.isEmpty();
}

bool QmlGuiConnectModel::isWireGuardPortValid() const
{
    return !m_wireGuardPorts.isEmpty();
}

bool QmlGuiConnectModel::isWsstunnelPortValid() const
{
    return !m_wsTunnelPorts.isEmpty();
}

// Asks the remembered port itself, not the list, so a filled list alone does not make this true.
bool QmlGuiConnectModel::isOpenVpn243PortValid() const
{
    return m_selectedOpenVpnPort.isValid();
}

// Looks at the list entry, not at the remembered port. After the list is cleared and refilled the
// index is 0, so the first port answers until the screen reports another.
bool QmlGuiConnectModel::hasSTunnelPortOpenVpn243() const
{
    if (!inRange(m_openVpnPorts, m_currentOpenVpnPortIndex)) {
        return false;
    }
    return m_openVpnPorts.at(m_currentOpenVpnPortIndex)->getPort().hasSTunnelPort();
}

int QmlGuiConnectModel::getTunnelTypesCount() const
{
    return int(m_tunnelTypes.size());
}

int QmlGuiConnectModel::getCountProtocolOpenVpn243() const
{
    return int(m_openVpnProtocols.size());
}

int QmlGuiConnectModel::getCountPortOpenVpn243() const
{
    return int(m_openVpnPorts.size());
}

int QmlGuiConnectModel::getCountCipherOpenVpn243() const
{
    return int(m_cipherOpenVpnList.size());
}

int QmlGuiConnectModel::getCountOpenConnect() const
{
    return int(m_openConnectProtocols.size());
}

int QmlGuiConnectModel::getCountWireGuardPort() const
{
    return int(m_wireGuardPorts.size());
}

int QmlGuiConnectModel::getCountWsstunnelPort() const
{
    return int(m_wsTunnelPorts.size());
}

// Returns null for an index outside the list, so callers must test the result. The two protocol
// lookups below do the same.
TunnelType* QmlGuiConnectModel::getTunnelTypeAt(int index) const
{
    return inRange(m_tunnelTypes, index) ? m_tunnelTypes.at(index)->getTunnel() : nullptr;
}

ConnectVia* QmlGuiConnectModel::getItemAtConnectViaProtocolVpn243(int index) const
{
    return inRange(m_openVpnProtocols, index) ? m_openVpnProtocols.at(index)->getProtocol() : nullptr;
}

ConnectVia* QmlGuiConnectModel::getItemAtOpenConnectConnectViaProtocol(int index) const
{
    return inRange(m_openConnectProtocols, index) ? m_openConnectProtocols.at(index)->getProtocol() : nullptr;
}

// Ports are returned by value, so a bad index cannot be answered with null; the caller gets a
// configuration with no ciphers instead.
ComboBoxConfigCipher QmlGuiConnectModel::getItemAtComboBoxConfigOpenVpn243Port(int index) const
{
    return inRange(m_openVpnPorts, index) ? m_openVpnPorts.at(index)->getPort()
                                          : ComboBoxConfigCipher(QList<OpenVpnConfigCipher>());
}

// Here 0 stands for an index outside the list, as in the websocket lookup below.
int QmlGuiConnectModel::getItemAtWireGuardPort(int index) const
{
    return inRange(m_wireGuardPorts, index) ? m_wireGuardPorts.at(index).getPort() : 0;
}

int QmlGuiConnectModel::getItemAtWsstunnelPort(int index) const
{
    return inRange(m_wsTunnelPorts, index) ? m_wsTunnelPorts.at(index).getPort() : 0;
}

// The signal carries a shared pointer, so the preferences stay alive as long as a receiver keeps a
// copy.
void QmlGuiConnectModel::emitStartVpnSignal(QSharedPointer<ConnectionPreferences> preferences)
{
    emit startVpn(preferences);
}

void QmlGuiConnectModel::emitUpdateGUI()
{
    emit closeWindowAndCreateNew();
}

void QmlGuiConnectModel::on_wireguardPortSelect_activated()
{
    m_controller->on_wireguardPortSelect_activated();
}

void QmlGuiConnectModel::on_wsstunnelPortSelect_activated()
{
    m_controller->on_wsstunnelPortSelect_activated();
}

void QmlGuiConnectModel::on_connect_clicked()
{
    // Lets the press return to the screen first; each press schedules its
    // own start, and a pending one dies with the model.
    QTimer::singleShot(1, Qt::PreciseTimer, this, &QmlGuiConnectModel::connectVPN);
}

// Reached from the timer, once the click handler has returned.
void QmlGuiConnectModel::connectVPN()
{
    m_controller->on_connect_clicked();
}

// Takes no item: the protocol must already have been stored, by the index change handler or by
// setIndexProtocolOpenVpn243().
void QmlGuiConnectModel::on_protocolSelect_openVpn243_activated()
{
    m_controller->on_protocolSelect_openVpn243_activated();
}

void QmlGuiConnectModel::on_openConnectProtocolSelect_activated(QObject* item)
{
    auto* protocol = qobject_cast<OpenConnectProtocol*>(item);
    // The cast gives null for a missing item as well as for one of another type. Both are ignored
    // and the earlier choice stands, as in the other handlers that take an item.
    if (protocol == nullptr) {
        return;
    }
    // Stored before the controller is called, since that call has no argument to carry the new
    // protocol.
    m_selectedOpenConnectProtocol = protocol->getProtocol();
    m_controller->on_openConnectProtocolSelect_activated();
}

void QmlGuiConnectModel::on_protocolSelect_openVpn243_currentIndexChange(QObject* item)
{
    auto* protocol = qobject_cast<OpenVpnProtocol*>(item);
    if (protocol == nullptr) {
        return;
    }
    m_selectedOpenVpnProtocol = protocol->getProtocol();
    // A protocol change can switch tunnel options on or off, so they are worked out again without
    // waiting for the user to activate the entry.
    applyStealthAvailability();
}

// Records the protocol without calling the controller; the activated handler does both.
void QmlGuiConnectModel::on_openConnectProtocolSelect_currentIndexChange(QObject* item)
{
    auto* protocol = qobject_cast<OpenConnectProtocol*>(item);
    if (protocol == nullptr) {
        return;
    }
    m_selectedOpenConnectProtocol = protocol->getProtocol();
}

void QmlGuiConnectModel::on_selectServerSite_clicked()
{
    // The server is looked up at the click, so the receiver gets the one that is current at that
    // moment.
    emit selectServerSite(m_controller->getCurrentServerInfo());
}

void QmlGuiConnectModel::on_settings_linkActivated()
{
    m_controller->on_settings_linkActivated();
    // Read only now, so a change made in the settings takes effect at once.
    if (GuiSettings().trayIconEnabled()) {
        emit attachTrayIcon();
    } else {
        emit detachTrayIcon();
    }
}

void QmlGuiConnectModel::on_autoConnectOnStartUp_clicked()
{
    m_controller->on_autoConnectOnStartUp_clicked();
}

void QmlGuiConnectModel::on_portSelect_openVpn243_activated()
{
    m_controller->on_portSelect_openVpn243_activated();
}

void QmlGuiConnectModel::on_cipherSelect_openVpn243_activated(QString text)
{
    // The text has to be in place before the controller is called, as the call itself does not
    // pass it on.
    m_cipherTextOpenVpn = std::move(text);
    m_controller->on_cipherSelect_openVpn243_activated();
}

void QmlGuiConnectModel::on_pinServerIp_clicked()
{
    m_controller->on_pinServerIp_clicked();
}

void QmlGuiConnectModel::on_remoteIp_clicked()
{
    m_controller->on_remoteIp_clicked();
}

void QmlGuiConnectModel::on_remoteIpForget_clicked()
{
    m_controller->on_remoteIpForget_clicked();
}

void QmlGuiConnectModel::on_portSelect_openVpn243_currentIndexChanged(int index, QObject* item)
{
    auto* port = qobject_cast<OpenVpnPort*>(item);
    if (port == nullptr) {
        return;
    }
    // The port is kept as a value of its own, so it remains usable after the list item has been
    // released.
    m_selectedOpenVpnPort = port->getPort();
    // Port and index are both updated before the controller is called, so that
    // hasSTunnelPortOpenVpn243() and the port getter speak of the same entry.
    m_currentOpenVpnPortIndex = index;
    m_controller->on_portSelect_openVpn243_currentIndexChanged();
}

void QmlGuiConnectModel::on_cipherSelect_openVpn243_currentIndexChanged(QString text)
{
    m_cipherTextOpenVpn = std::move(text);
    m_controller->on_cipherSelect_openVpn243_currentIndexChanged();
}

void QmlGuiConnectModel::on_tunnelTypeSelect_activated(QObject* item)
{
    auto* entry = qobject_cast<TunnelTypeList*>(item);
    if (entry == nullptr) {
        return;
    }
    m_selectedTunnelType = entry->getTunnel();
    m_controller->on_tunnelTypeSelect_activated();
    // Should the controller have cleared the tunnel list in the call above, the entry still
    // exists: releaseItems() leaves deletion to the event loop. Deleting items at once would make
    // this access invalid.
    entry->tunnelChanged();
}

// Records the type only. The controller hears of it when the user activates an entry.
void QmlGuiConnectModel::on_tunnelTypeSelect_currentIndexChanged(QObject* item)
{
    auto* entry = qobject_cast<TunnelTypeList*>(item);
    if (entry == nullptr) {
        return;
    }
    m_selectedTunnelType = entry->getTunnel();
}

void QmlGuiConnectModel::on_shadowSocksPort_currentIndexChanged(int index)
{
    // Goes through the setter for its equality test, so an index the model already holds causes no
    // further signal.
    setShadowSocksPortIndex(index);
}

// Decides which tunnels can be combined with the selected protocol. With TCP on a server without
// local shadowsocks, stunnel and the websocket tunnel are enabled and shadowsocks is disabled;
// with UDP only the websocket tunnel is left.
void QmlGuiConnectModel::applyStealthAvailability()
{
    // With no protocol selected there is nothing to judge by, so ticks and enable flags stay as
    // they are.
    if (m_selectedOpenVpnProtocol == nullptr) {
        return;
    }
    // Compares the objects, not their addresses, so a separate ConnectVia that equals UDP is
    // treated as UDP too. Whatever differs from UDP takes this branch.
    if (*m_selectedOpenVpnProtocol != *ConnectVia::UDP()) {
        m_controller->setStunnelEnabled();
        m_controller->setWsstunnelEnabled();
        // Shadowsocks has a second condition: the current server must support it. Its tick is left
        // alone on this path, even when the option is disabled.
        if (m_controller->getCurrentServerInfo().supportLocalShadowSocks()) {
            m_controller->setShadowSocksEnabled();
        } else {
            m_controller->setShadowSocksDisabled();
        }
        return;
    }
    // Stunnel and shadowsocks need TCP: unticked quietly, the enable flags
    // tell the screens.
    m_checkSTunnel = false;
    m_controller->setStunnelDisabled();
    m_checkShadowsocks = false;
    m_controller->setShadowSocksDisabled();
    // The websocket tunnel stays available on UDP.
    m_controller->setWsstunnelEnabled();
}
