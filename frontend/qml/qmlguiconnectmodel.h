/*
 * Holds the state of the VPN connect form as plain values, each published to QML through a Qt
 * property and a change signal. Choices travel in both directions: entries are added to the lists
 * and an index or text is set for display, then the on_ handlers report what the user picked, and
 * the read-back getters turn the stored selection into objects, ports and texts. A Connect press
 * ends in startVpn, which carries the finished preferences. Lists have to be filled before an
 * index is set, because an index means nothing without its list.
 */
#pragma once

#include "frontend/qml/wireguardport.h"
#include "frontend/qml/wstunnelport.h"
#include "model/comboboxconfigcipher.h"
#include "model/connectionpreferences.h"
#include "model/serversitedetails.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Declarations are enough here because these types appear only behind pointers or as template
// arguments of pointers. Types that are stored in lists or members by value, such as WireGuardPort
// and ComboBoxConfigCipher, need their full headers above.
class ConnectVia;
class OpenConnectProtocol;
class OpenVpnPort;
class OpenVpnProtocol;
class QWidget;
class TunnelType;
class TunnelTypeList;
class VpnFrontendConnectController;

// What the connect screens (both themes) bind to. It decides nothing: its
// controller computes every value and writes it through the setters below,
// partly through the setup strategy of the chosen tunnel type. The model
// keeps the user's selections for the controller to read back and emits
// the signals that leave the screen.
//
// Setters store and then notify, also when the value did not change, so
// the screens redraw on every write; the exceptions are marked.
class QmlGuiConnectModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool serverSiteEnable READ isServerSiteEnable NOTIFY serverSiteEnableChanged)
    Q_PROPERTY(bool protocolOpenVpnEnable READ isProtocolOpenVpnEnable NOTIFY protocolOpenVpnEnableChanged)
    Q_PROPERTY(bool protocolOpenConnectEnable READ isProtocolOpenConnectEnable NOTIFY protocolOpenConnectEnableChanged)
    Q_PROPERTY(bool connectEnable READ isConnectEnable NOTIFY connectEnableChanged)
    Q_PROPERTY(QString countryFlag READ getCountryFlag NOTIFY countryFlagChanged)
    Q_PROPERTY(QString countryFlagSvg READ getCountryFlagSvg NOTIFY countryFlagChanged)
    Q_PROPERTY(QString countryName READ getCountryName NOTIFY countryNameChanged)
    Q_PROPERTY(QString cityName READ getCityName NOTIFY cityNameChanged)
    Q_PROPERTY(bool enableTunnelType READ isEnableTunnelType NOTIFY enableTunnelTypeChanged)
    Q_PROPERTY(QString cipherTextOpenVpn READ getCipherTextOpenVpn243 WRITE setCipherOpenVpn243 NOTIFY
                   cipherTextOpenVpnChanged)
    Q_PROPERTY(
        bool enableAutoConnect READ isAutoConnectOnStartup WRITE setEnableAutoConnect NOTIFY enableAutoConnectChanged)
    Q_PROPERTY(
        bool checkPinServerIp READ isPinServerIpChecked WRITE setCheckedPinServerIp NOTIFY checkPinServerIpChanged)
    Q_PROPERTY(QString toolTipPinSerIp READ getToolTipPinSerIp NOTIFY toolTipPinSerIpChanged)
    Q_PROPERTY(bool lineThroughPinIp READ isLineThroughPinIp NOTIFY lineThroughPinIpChanged)
    Q_PROPERTY(QString toolTipRemoteIp READ getToolTipRemoteIp NOTIFY toolTipRemoteIpChanged)
    Q_PROPERTY(QString textRemoteIp READ getTextRemoteIp NOTIFY textRemoteIpChanged)
    Q_PROPERTY(bool enableRemoteIpWidget READ isEnableRemoteIpWidget NOTIFY enableRemoteIpWidgetChanged)
    Q_PROPERTY(bool enablePinServerIp READ isEnablePinServerIp NOTIFY enablePinServerIpChanged)
    Q_PROPERTY(bool enableRemoteIp READ isEnableRemoteIp NOTIFY enableRemoteIpChanged)
    Q_PROPERTY(bool enableRemoteIpLabel READ isEnableRemoteIpLabel NOTIFY enableRemoteIpLabelChanged)
    Q_PROPERTY(bool enableRemoteIpForget READ isEnableRemoteIpForget NOTIFY enableRemoteIpForgetChanged)
    Q_PROPERTY(bool enableDedicatedIpWidget READ isEnableDedicatedIpWidget NOTIFY enableDedicatedIpWidgetChanged)
    Q_PROPERTY(bool enableDedicatedIpLabel READ isEnableDedicatedIpLabel NOTIFY enableDedicatedIpLabelChanged)
    Q_PROPERTY(bool enableDedicatedIp READ isEnableDedicatedIp NOTIFY enableDedicatedIpChanged)
    Q_PROPERTY(QString textDedicatedIp READ getTextDedicatedIp NOTIFY textDedicatedIpChanged)
    Q_PROPERTY(bool enableOpenConnectConfigWidget READ isEnableOpenConnectConfigWidget NOTIFY
                   enableOpenConnectConfigWidgetChanged)
    Q_PROPERTY(bool enableOpenVpnConfigWidget READ isEnableOpenVpnConfigWidget NOTIFY enableOpenVpnConfigWidgetChanged)
    Q_PROPERTY(
        bool enableWireGuardConfigWidget READ isEnableWireGuardConfigWidget NOTIFY enableWireGuardConfigWidgetChanged)
    Q_PROPERTY(bool enableSTunnel READ isStunnelEnabled NOTIFY enableSTunnelChanged)
    Q_PROPERTY(bool enableShadowsocks READ isShadowsocksEnabled NOTIFY enableShadowsocksChanged)
    Q_PROPERTY(bool enableWsstunnel READ isWsstunnelEnabled NOTIFY enableWsstunnelChanged)
    Q_PROPERTY(bool enableStealthIcon READ isEnableStealthIcon NOTIFY enableStealthIconChanged)
    Q_PROPERTY(bool enableStealthLabel READ isEnableStealthLabel NOTIFY enableStealthLabelChanged)
    Q_PROPERTY(bool enableObsTCPInfo READ isEnableObsTCPInfo NOTIFY enableObsTCPInfoChanged)
    Q_PROPERTY(bool enableSSLInfo READ isEnableSSLInfo NOTIFY enableSSLInfoChanged)
    Q_PROPERTY(bool checkSTunnel READ isCheckedSTunnelOpenVpn243 WRITE setCheckedSTunnel NOTIFY checkSTunnelChanged)
    Q_PROPERTY(bool checkShadowsocks READ isCheckedShadowSocksOpenVpn243 WRITE setCheckedShadowSocks NOTIFY
                   checkShadowsocksChanged)
    Q_PROPERTY(bool checkWsstunnel READ isCheckedWsstunnel WRITE setCheckedWsstunnel NOTIFY checkWsstunnelChanged)
    Q_PROPERTY(QVariantList openVpnProtocolList READ getOpenVpnProtocol NOTIFY openVpnProtocolListChanged)
    Q_PROPERTY(QVariantList openConnectProtocolList READ getOpenConnectProtocol NOTIFY openConnectProtocolListChanged)
    Q_PROPERTY(QVariantList openVpnPortList READ getOpenVpnPort NOTIFY openVpnPortListChanged)
    Q_PROPERTY(QVariantList wireguardPortList READ getWireGuardPortVariantList NOTIFY wireguardPortListChanged)
    Q_PROPERTY(QVariantList tunnelTypeList READ getTunnelTypeList NOTIFY tunnelTypeListChanged)
    Q_PROPERTY(int setProtocolOpenVpnAt READ getSetProtocolOpenVpnAt NOTIFY setProtocolOpenVpnAtChanged)
    Q_PROPERTY(
        bool enablePortOpenVpnSelection READ isEnablePortOpenVpnSelection NOTIFY enablePortOpenVpnSelectionChanged)
    Q_PROPERTY(QString setPortOpenVpnAt READ getSetPortOpenVpnAt NOTIFY setPortOpenVpnAtChanged)
    Q_PROPERTY(QStringList cipherOpenVpnList READ getCipherOpenVpnList NOTIFY cipherOpenVpnListChanged)
    Q_PROPERTY(bool enableCipherOpenVpnSelection READ isEnableCipherOpenVpnSelection NOTIFY
                   enableCipherOpenVpnSelectionChanged)
    Q_PROPERTY(
        bool enableOpenConnectSelection READ isEnableOpenConnectSelection NOTIFY enableOpenConnectSelectionChanged)
    Q_PROPERTY(bool enableWireGuardSelection READ isEnableWireGuardSelection NOTIFY enableWireGuardSelectionChanged)
    Q_PROPERTY(int setIndexOpenConnectAt READ getSetIndexOpenConnectAt NOTIFY setIndexOpenConnectAtChanged)
    Q_PROPERTY(int indexWireGuardPort READ getIndexWireGuardPort NOTIFY indexWireGuardPortChanged)
    Q_PROPERTY(int setIndexTunnelType READ getSetIndexTunnelType NOTIFY setIndexTunnelTypeChanged)
    Q_PROPERTY(bool serverListEmpty READ isServerListEmpty NOTIFY serverListEmptyChanged)
    Q_PROPERTY(
        bool showConnectDrawer READ getShowConnectDrawer WRITE setShowConnectDrawer NOTIFY showConnectDrawerChanged)
    Q_PROPERTY(QVariantList shadowSocksPorts READ getShadowSocksPorts NOTIFY shadowSocksPortListChanged)
    Q_PROPERTY(
        int shadowSocksIndex READ getShadowSocksPortIndex WRITE setShadowSocksPortIndex NOTIFY shadowSocksPortChanged)
    Q_PROPERTY(QVariantList wsstunnelPortList READ getWsstunnelPortVariantList NOTIFY wsstunnelPortListChanged)
    Q_PROPERTY(int indexWsstunnelPort READ getIndexWsstunnelPort NOTIFY indexWsstunnelPortChanged)
    Q_PROPERTY(QString loginStatusError READ getLoginStatusError NOTIFY loginStatusErrorChanged)
    Q_PROPERTY(bool loginStatusHasError READ isLoginStatusHasError NOTIFY loginStatusHasErrorChanged)
    Q_PROPERTY(bool favorite READ hasFavorite WRITE setFavorite NOTIFY favoriteChanged)

public:
    // Both arguments may be left out, so code that uses getQWidget has to expect null. The QObject
    // parent and the widget are separate: the first controls Qt ownership, the second is only kept
    // as a plain pointer.
    explicit QmlGuiConnectModel(QObject* parent = nullptr, QWidget* parentWidget = nullptr);
    // If this is ever moved inline, remember that the element types of the pointer lists are only
    // declared here. Deleting an object through a pointer to an incomplete type would not run its
    // destructor properly.
    ~QmlGuiConnectModel() override;

    // Read accessors, in the order of the properties.
    bool isServerSiteEnable() const { return m_serverSiteEnable; }
    bool isProtocolOpenVpnEnable() const { return m_protocolOpenVpnEnable; }
    bool isProtocolOpenConnectEnable() const { return m_protocolOpenConnectEnable; }
    bool isConnectEnable() const { return m_connectEnable; }
    // The bitmap flag and the SVG flag are two stored values that share the signal
    // countryFlagChanged. A write to either one makes the screens read both again, so between
    // setFlag and setFlagSvg one of them can still belong to the previous country.
    QString getCountryFlag() const { return m_countryFlag; }
    QString getCountryFlagSvg() const { return m_countryFlagSvg; }
    QString getCountryName() const { return m_countryName; }
    QString getCityName() const { return m_cityName; }
    // The value has the opposite sense to what the property name suggests: with one tunnel type
    // listed it is true, with three listed it is false. A screen that wants to show the chooser
    // has to negate it.
    bool isEnableTunnelType() const { return m_enableTunnelType; }
    // Returns the same member as getCipherSelectOpenVpn243Text. The shown text is the selection
    // itself, so whatever is written for display is also what the controller reads back.
    QString getCipherTextOpenVpn243() const { return m_cipherTextOpenVpn; }
    bool isAutoConnectOnStartup() const { return m_enableAutoConnect; }
    bool isPinServerIpChecked() const { return m_checkPinServerIp; }
    QString getToolTipPinSerIp() const { return m_toolTipPinSerIp; }
    bool isLineThroughPinIp() const { return m_lineThroughPinIp; }
    QString getToolTipRemoteIp() const { return m_toolTipRemoteIp; }
    QString getTextRemoteIp() const { return m_textRemoteIp; }
    bool isEnableRemoteIpWidget() const { return m_enableRemoteIpWidget; }
    bool isEnablePinServerIp() const { return m_enablePinServerIp; }
    bool isEnableRemoteIp() const { return m_enableRemoteIp; }
    bool isEnableRemoteIpLabel() const { return m_enableRemoteIpLabel; }
    bool isEnableRemoteIpForget() const { return m_enableRemoteIpForget; }
    bool isEnableDedicatedIpWidget() const { return m_enableDedicatedIpWidget; }
    bool isEnableDedicatedIpLabel() const { return m_enableDedicatedIpLabel; }
    bool isEnableDedicatedIp() const { return m_enableDedicatedIp; }
    QString getTextDedicatedIp() const { return m_textDedicatedIp; }
    bool isEnableOpenConnectConfigWidget() const { return m_enableOpenConnectConfigWidget; }
    bool isEnableOpenVpnConfigWidget() const { return m_enableOpenVpnConfigWidget; }
    bool isEnableWireGuardConfigWidget() const { return m_enableWireGuardConfigWidget; }
    // This group tells whether a stealth option is offered, while the isChecked getters below tell
    // whether it is ticked. The two are stored apart, so code that withdraws an option must also
    // think about its tick.
    bool isStunnelEnabled() const { return m_enableSTunnel; }
    bool isShadowsocksEnabled() const { return m_enableShadowsocks; }
    bool isWsstunnelEnabled() const { return m_enableWsstunnel; }
    bool isEnableStealthIcon() const { return m_enableStealthIcon; }
    bool isEnableStealthLabel() const { return m_enableStealthLabel; }
    bool isEnableObsTCPInfo() const { return m_enableObsTCPInfo; }
    bool isEnableSSLInfo() const { return m_enableSSLInfo; }
    bool isCheckedSTunnelOpenVpn243() const { return m_checkSTunnel; }
    bool isCheckedShadowSocksOpenVpn243() const { return m_checkShadowsocks; }
    bool isCheckedWsstunnel() const { return m_checkWsstunnel; }
    // The list properties are built afresh on every read.
    QVariantList getOpenVpnProtocol() const;
    QVariantList getOpenConnectProtocol() const;
    QVariantList getOpenVpnPort() const;
    QVariantList getWireGuardPortVariantList() const;
    QVariantList getTunnelTypeList() const;
    // Despite its prefix, setProtocolOpenVpnAt is a value to read: the list position the screen
    // should move its box to. QML cannot assign it, since the property has no WRITE function.
    int getSetProtocolOpenVpnAt() const { return m_setProtocolOpenVpnAt; }
    bool isEnablePortOpenVpnSelection() const { return m_enablePortOpenVpnSelection; }
    // The port box is positioned by display text and not by number, unlike the other boxes. The
    // text therefore has to match an entry of openVpnPortList exactly for the screen to find it.
    QString getSetPortOpenVpnAt() const { return m_setPortOpenVpnAt; }
    // Unlike the lists that are converted for QML, this one is returned as stored. Qt shares the
    // data until someone modifies it, so the returned copy is cheap and changing it does not
    // affect the model.
    QStringList getCipherOpenVpnList() const { return m_cipherOpenVpnList; }
    bool isEnableCipherOpenVpnSelection() const { return m_enableCipherOpenVpnSelection; }
    bool isEnableOpenConnectSelection() const { return m_enableOpenConnectSelection; }
    bool isEnableWireGuardSelection() const { return m_enableWireGuardSelection; }
    int getSetIndexOpenConnectAt() const { return m_setIndexOpenConnectAt; }
    int getIndexWireGuardPort() const { return m_indexWireGuardPort; }
    int getSetIndexTunnelType() const { return m_setIndexTunnelType; }
    bool isServerListEmpty() const { return m_serverListEmpty; }
    bool getShowConnectDrawer() const { return m_showConnectDrawer; }
    // Already stored as a QVariantList, so no conversion happens on a read, in contrast to the
    // WireGuard and websocket tunnel ports.
    QVariantList getShadowSocksPorts() const { return m_shadowSocksPorts; }
    // QML may also assign this property. Because its setter is silent for an unchanged index, a
    // box that writes back the value it has just received causes no second notification.
    int getShadowSocksPortIndex() const { return m_shadowSocksIndex; }
    QVariantList getWsstunnelPortVariantList() const;
    int getIndexWsstunnelPort() const { return m_indexWsstunnelPort; }
    QString getLoginStatusError() const { return m_loginStatusError; }
    bool isLoginStatusHasError() const { return m_loginStatusHasError; }
    // An assignment to this property from QML goes through setFavorite and is therefore saved.
    // Code that only wants to display a state it has loaded must call setupFavorite instead.
    bool hasFavorite() const { return m_favorite; }

    // Setters used by the controller and the strategies.
    void enableServerSite(bool enable);
    void enableProtocolOpenVpn243(bool enable);
    void enableConnectProtocolSelect(bool enable);
    void enableConnect(bool enable);
    void setFlag(const QString& flag);
    void setFlagSvg(const QString& flag);
    void setCountryName(const QString& name);
    void setCityName(const QString& name);
    // Stores its argument unchanged: true when exactly one type is listed.
    void hideTunnelType(bool onlyOne);
    void setCipherOpenVpn243(const QString& cipher);
    // The controller's way to set the check box, with a notification so that the screen follows.
    // It shares m_enableAutoConnect with setEnableAutoConnect, which is the way back from the
    // screen.
    void autoConnectOnStartUp(bool enable);
    // Written by the screens just before on_autoConnectOnStartUp_clicked; no notification.
    void setEnableAutoConnect(bool enable);
    void setCheckedPinServerIp(bool checked);
    void setToolTipPinServerIp(const QString& toolTip);
    void enableLineThroughPinIp(bool enable);
    void setToolTipRemoteIp(const QString& toolTip);
    void setTextRemoteIp(const QString& text);
    // The area as a whole, the pin option, the address, its label and the forget action have
    // separate flags. This lets one part disappear while the others stay, for example the forget
    // action while the label is still shown.
    void showRemoteIpWidget();
    void hideRemoteIpWidget();
    void showPinServerIp();
    void hidePinServerIp();
    void showRemoteIp();
    void hideRemoteIp();
    void showRemoteIpLabel();
    void hideRemoteIpLabel();
    void showRemoteIpForget();
    void hideRemoteIpForget();
    void showDedicatedIpWidget();
    void hideDedicatedIpWidget();
    void showDedicatedIpLabel();
    void hideDedicatedIpLabel();
    void showDedicatedIp();
    void hideDedicatedIp();
    void setTextDedicatedIp(const QString& text);
    // The configuration areas for OpenConnect, OpenVPN and WireGuard are three independent
    // booleans, not one choice. The data type does not prevent two from being true, so a change of
    // tunnel type has to settle all three.
    void showOpenConnectConfigWidget();
    void hideOpenConnectConfigWidget();
    void showOpenVpn243ConfigWidget();
    void hideOpenVpn243ConfigWidget();
    void showWireGuardConfigWidget();
    void hideWireGuardConfigWidget();
    void setEnableSTunnel(bool enable);
    void setEnableShadowSocks(bool enable);
    void setEnableWsstunnel(bool enable);
    // There is no matching show method for the icon or the label. They come back through the
    // stealth choices below, which set these indicators as part of ticking an option.
    void hideStealthIcon();
    void hideStealthLabel();
    void setObsTCPInfoVisibility(bool visible);
    void setSSLInfoVisibility(bool visible);
    // The three stealth choices exclude each other; ticking one unticks the
    // others and sets the stealth and SSL indicators.
    void setCheckedSTunnel(bool checked);
    // For example, with the stunnel choice ticked, passing true here leaves checkShadowsocks true
    // and both checkSTunnel and checkWsstunnel false.
    void setCheckedShadowSocks(bool checked);
    void setCheckedWsstunnel(bool checked);
    // Refill a box in this order: clear it, add the entries, then set the index. An index given
    // before the entries exist is ignored, and the box would keep its earlier position.
    void clearProtocolOpenVpn243();
    // Pairs a display text with the object it stands for. The pointer is what the read-back
    // getters later return, so the object must stay alive as long as it can be listed or selected.
    void addItemToProtocolOpenVpn243(const QString& text, ConnectVia* protocol);
    void clearOpenConnect();
    void addItemToOpenConnect(QString text, ConnectVia* protocol);
    void clearPortOpenVpn243();
    // The port entry is passed and stored by value, so the caller need not keep its own object
    // alive. The text is what the box shows, and the entry is what the controller gets back.
    void addItemToPortOpenVpn243(const QString& text, ComboBoxConfigCipher port);
    void clearWireGuard();
    void addItemToWireGuard(WireGuardPort port);
    void clearTunnelSelect();
    void addItemToTunnelSelect(QString text, TunnelType* tunnel);
    // Does nothing while the list is empty or the index lies outside it.
    void setIndexProtocolOpenVpn243(int index);
    void enablePortOpenVpn243(bool enable);
    // Shows the entry's display text; the index is not kept: the screen
    // reports what it selected through on_portSelect_openVpn243_currentIndexChanged.
    void setIndexPortOpenVpn243(int index, ComboBoxConfigCipher port);
    void clearCipherOpenVpn243();
    // A cipher has no object behind it: the text serves both as the label and as the value that is
    // read back.
    void addItemToCipherOpenVpn243(const QString& cipher);
    void enableCipherOpenVpn243(bool enable);
    void enableOpenConnect(bool enable);
    void enableWireGuard(bool enable);
    void setIndexOpenConnect(int index);
    // Also makes the given tunnel type the selected one.
    void setIndexTunnelSelect(int index, TunnelType* tunnel);
    void setShowConnectDrawer(bool show);
    // The last port equal to the selected one wins; with none the index stays.
    void initializeShadowSocksPortListAndIndex(const QList<int>& ports, int selectedPort);
    // Notifies only on a change.
    void setShadowSocksPortIndex(int index);
    void clearWsstunnel();
    void addItemToWsstunnel(WsTunnelPort port);
    // The text and the flag that says there is an error are separate properties, each with its own
    // signal. Screens can thus keep their layout on the flag and take only the wording from the
    // text.
    void setLoginStatusError(const QString& text);
    void showLoginStatusError(bool hasError);
    // Shows the stored state without saving it.
    void setupFavorite(bool favorite);
    // Saves the choice through the controller.
    void setFavorite(bool favorite);

    // Selection read-back with defaults; never fails.
    TunnelType* getTunnelTypeSelected() const;
    ConnectVia* getConnectViaProtocolVpn243() const;
    int getProtocolTypeOpenVpn243() const;
    ConnectVia* getOpenConnectConnectViaProtocol() const;
    // Returns a copy, so a result held by the caller does not change when the user picks another
    // port or when the port list is filled again.
    ComboBoxConfigCipher getComboBoxConfigOpenVpn243Port() const;
    QString getCipherSelectOpenVpn243Text() const { return m_cipherTextOpenVpn; }
    // Only the list and the index are kept for WireGuard, no selected port. Refilling the list
    // without setting the index again can therefore change which port the same index stands for.
    int getWireGuardPort() const;
    int getWsstunnelPort() const;
    // As with WireGuard, the selection is held as a position in m_shadowSocksPorts and not as a
    // port number, so the list and the index have to be updated together.
    int getCurrentSelectedShadowSocksPort() const;

    // The getters above fall back to defaults, so their result alone does not show whether there
    // is a real selection. Ask these methods first when that difference matters.
    bool isOpenVpn243ProtocolValid() const;
    bool isOpenConnectProtocolValid() const;
    bool isWireGuardPortValid() const;
    bool isWsstunnelPortValid() const;
    bool isOpenVpn243PortValid() const;
    bool hasSTunnelPortOpenVpn243() const;

    // The counts bound the index of the matching getters below: a count of 3 allows 0, 1 and 2,
    // and a count of 0 allows none.
    int getTunnelTypesCount() const;
    int getCountProtocolOpenVpn243() const;
    int getCountPortOpenVpn243() const;
    int getCountCipherOpenVpn243() const;
    int getCountOpenConnect() const;
    int getCountWireGuardPort() const;
    int getCountWsstunnelPort() const;
    // Callers take the index from the count; one outside the list gives
    // null, an invalid entry or 0.
    TunnelType* getTunnelTypeAt(int index) const;
    ConnectVia* getItemAtConnectViaProtocolVpn243(int index) const;
    ConnectVia* getItemAtOpenConnectConnectViaProtocol(int index) const;
    ComboBoxConfigCipher getItemAtComboBoxConfigOpenVpn243Port(int index) const;
    int getItemAtWireGuardPort(int index) const;
    int getItemAtWsstunnelPort(int index) const;

    // Lets the controller raise a signal of this class without naming it. The shared pointer keeps
    // the preferences alive until the last receiver is done, even when a connection is queued.
    void emitStartVpnSignal(QSharedPointer<ConnectionPreferences> preferences);
    void emitUpdateGUI();

    QWidget* getQWidget() const { return m_parentWidget; }
    // Hands out a shared reference. A caller that stores it keeps the controller alive beyond this
    // model, so it should be held only briefly.
    QSharedPointer<VpnFrontendConnectController> getController() const { return m_controller; }

public slots:
    // The property indexWireGuardPort has no WRITE function, so QML reports a new position by
    // calling this slot. Public slots can be called from QML without Q_INVOKABLE.
    void setIndexWireGuardPort(int index);
    // Takes no index, so the new position must already have been passed to setIndexWireGuardPort.
    // Called the other way round, it could only see the previous port. The websocket tunnel pair
    // below works the same way.
    void on_wireguardPortSelect_activated();
    void setIndexWsstunnelPort(int index);
    void on_wsstunnelPortSelect_activated();

public:
    // Schedules connectVPN and returns at once.
    Q_INVOKABLE void on_connect_clicked();
    Q_INVOKABLE void on_protocolSelect_openVpn243_activated();
    // In Qt Quick a box emits activated only when the user picks an entry, while its currentIndex
    // also changes when code moves it. The separate activated and currentIndexChange handlers keep
    // a user's decision distinct from a mere change of position.
    Q_INVOKABLE void on_openConnectProtocolSelect_activated(QObject* item);
    Q_INVOKABLE void on_protocolSelect_openVpn243_currentIndexChange(QObject* item);
    Q_INVOKABLE void on_openConnectProtocolSelect_currentIndexChange(QObject* item);
    Q_INVOKABLE void on_selectServerSite_clicked();
    Q_INVOKABLE void on_settings_linkActivated();
    // Has no parameter, so the new state is only available in m_enableAutoConnect. The screen must
    // write the property before it makes this call, or the old state would be used.
    Q_INVOKABLE void on_autoConnectOnStartUp_clicked();
    Q_INVOKABLE void on_portSelect_openVpn243_activated();
    Q_INVOKABLE void on_cipherSelect_openVpn243_activated(QString text);
    Q_INVOKABLE void on_pinServerIp_clicked();
    Q_INVOKABLE void on_remoteIp_clicked();
    Q_INVOKABLE void on_remoteIpForget_clicked();
    // Receives both the position and the entry. The position goes into m_currentOpenVpnPortIndex,
    // since the model itself publishes the port only as text.
    Q_INVOKABLE void on_portSelect_openVpn243_currentIndexChanged(int index, QObject* item);
    Q_INVOKABLE void on_cipherSelect_openVpn243_currentIndexChanged(QString text);
    Q_INVOKABLE void on_tunnelTypeSelect_activated(QObject* item);
    Q_INVOKABLE void on_tunnelTypeSelect_currentIndexChanged(QObject* item);
    Q_INVOKABLE void on_shadowSocksPort_currentIndexChanged(int index);

    // Runs the Connect press: the controller builds the preferences and
    // has startVpn emitted.
    void connectVPN();

signals:
    // The preferences travel as a shared pointer, so all receivers see the same object and a
    // change made by one is visible to the others.
    void startVpn(QSharedPointer<ConnectionPreferences> preferences);
    void selectServerSite(ServerSiteDetails site);
    void attachTrayIcon();
    void detachTrayIcon();
    void closeWindowAndCreateNew();

    // The notification signals carry no value: QML answers them by calling the READ function
    // again. A setter must therefore store first and emit afterwards, or the screens would read
    // the old value.
    void serverSiteEnableChanged();
    void protocolOpenVpnEnableChanged();
    void protocolOpenConnectEnableChanged();
    void connectEnableChanged();
    void countryFlagChanged();
    void countryNameChanged();
    void cityNameChanged();
    void enableTunnelTypeChanged();
    void cipherTextOpenVpnChanged();
    void enableAutoConnectChanged();
    void checkPinServerIpChanged();
    void toolTipPinSerIpChanged();
    void lineThroughPinIpChanged();
    void toolTipRemoteIpChanged();
    void textRemoteIpChanged();
    void enableRemoteIpWidgetChanged();
    void enablePinServerIpChanged();
    void enableRemoteIpChanged();
    void enableRemoteIpLabelChanged();
    void enableRemoteIpForgetChanged();
    void enableDedicatedIpWidgetChanged();
    void enableDedicatedIpLabelChanged();
    void enableDedicatedIpChanged();
    void textDedicatedIpChanged();
    void enableOpenConnectConfigWidgetChanged();
    void enableOpenVpnConfigWidgetChanged();
    void enableWireGuardConfigWidgetChanged();
    void enableSTunnelChanged();
    void enableShadowsocksChanged();
    void enableWsstunnelChanged();
    void enableStealthIconChanged();
    void enableStealthLabelChanged();
    void enableObsTCPInfoChanged();
    void enableSSLInfoChanged();
    void checkSTunnelChanged();
    void checkShadowsocksChanged();
    void checkWsstunnelChanged();
    void openVpnProtocolListChanged();
    void openConnectProtocolListChanged();
    void openVpnPortListChanged();
    void wireguardPortListChanged();
    void tunnelTypeListChanged();
    void setProtocolOpenVpnAtChanged();
    void enablePortOpenVpnSelectionChanged();
    void setPortOpenVpnAtChanged();
    void cipherOpenVpnListChanged();
    void enableCipherOpenVpnSelectionChanged();
    void enableOpenConnectSelectionChanged();
    void enableWireGuardSelectionChanged();
    void setIndexOpenConnectAtChanged();
    void indexWireGuardPortChanged();
    void setIndexTunnelTypeChanged();
    void serverListEmptyChanged();
    void showConnectDrawerChanged();
    void shadowSocksPortListChanged();
    // Announces the selected position, despite its name. A new set of ports is announced by
    // shadowSocksPortListChanged, so replacing both needs both signals.
    void shadowSocksPortChanged();
    void wsstunnelPortListChanged();
    void indexWsstunnelPortChanged();
    void loginStatusErrorChanged();
    void loginStatusHasErrorChanged();
    void favoriteChanged();

private:
    // Which ways of hiding stealth options apply once the OpenVPN way to
    // connect has changed: on UDP only the websocket tunnel stays.
    void applyStealthAvailability();

    // As the first member it is destroyed last unless it is released earlier. A controller that
    // still reaches back to the model at that point would find the lists and texts below already
    // gone.
    QSharedPointer<VpnFrontendConnectController> m_controller;
    QWidget* m_parentWidget;
    // A value, not a pointer into m_openVpnPorts, so the selected port survives when the list is
    // cleared and filled again.
    ComboBoxConfigCipher m_selectedOpenVpnPort;
    // Null until something is selected. It refers to the ConnectVia object and not to the list
    // entry that wraps it, so the entry's lifetime does not decide whether this pointer is valid.
    ConnectVia* m_selectedOpenVpnProtocol = nullptr;
    ConnectVia* m_selectedOpenConnectProtocol = nullptr;
    TunnelType* m_selectedTunnelType = nullptr;
    // A QList of pointers frees only its own storage. Removing an entry does not delete the object
    // it points to, so every place that empties these lists has to deal with the objects as well.
    QList<OpenVpnProtocol*> m_openVpnProtocols;
    QList<OpenConnectProtocol*> m_openConnectProtocols;
    QList<OpenVpnPort*> m_openVpnPorts;
    // Held by value, unlike the protocol lists, so clearing the list also destroys the entries.
    QList<WireGuardPort> m_wireGuardPorts;
    QList<TunnelTypeList*> m_tunnelTypes;
    QList<WsTunnelPort> m_wsTunnelPorts;
    QStringList m_cipherOpenVpnList;
    QVariantList m_shadowSocksPorts;
    // The port-box index the screen last reported.
    int m_currentOpenVpnPortIndex = 0;

    // The flags start as false and the positions as 0, which means hidden or disabled until the
    // controller writes the first state. A screen bound earlier shows that bare state.
    bool m_serverSiteEnable = false;
    bool m_protocolOpenVpnEnable = false;
    bool m_protocolOpenConnectEnable = false;
    bool m_connectEnable = false;
    QString m_countryFlag;
    QString m_countryFlagSvg;
    QString m_countryName;
    QString m_cityName;
    bool m_enableTunnelType = false;
    QString m_cipherTextOpenVpn;
    bool m_enableAutoConnect = false;
    bool m_checkPinServerIp = false;
    QString m_toolTipPinSerIp;
    bool m_lineThroughPinIp = false;
    QString m_toolTipRemoteIp;
    QString m_textRemoteIp;
    bool m_enableRemoteIpWidget = false;
    bool m_enablePinServerIp = false;
    bool m_enableRemoteIp = false;
    bool m_enableRemoteIpLabel = false;
    bool m_enableRemoteIpForget = false;
    bool m_enableDedicatedIpWidget = false;
    bool m_enableDedicatedIpLabel = false;
    bool m_enableDedicatedIp = false;
    QString m_textDedicatedIp;
    bool m_enableOpenConnectConfigWidget = false;
    bool m_enableOpenVpnConfigWidget = false;
    bool m_enableWireGuardConfigWidget = false;
    bool m_enableSTunnel = false;
    bool m_enableShadowsocks = false;
    bool m_enableWsstunnel = false;
    bool m_enableStealthIcon = false;
    bool m_enableStealthLabel = false;
    bool m_enableObsTCPInfo = false;
    bool m_enableSSLInfo = false;
    bool m_checkSTunnel = false;
    bool m_checkShadowsocks = false;
    bool m_checkWsstunnel = false;
    // Position 0 is only a starting value and says nothing about a selection: while the list is
    // empty, no entry belongs to it. The other index members start the same way.
    int m_setProtocolOpenVpnAt = 0;
    bool m_enablePortOpenVpnSelection = false;
    QString m_setPortOpenVpnAt;
    bool m_enableCipherOpenVpnSelection = false;
    bool m_enableOpenConnectSelection = false;
    bool m_enableWireGuardSelection = false;
    int m_setIndexOpenConnectAt = 0;
    int m_indexWireGuardPort = 0;
    int m_setIndexTunnelType = 0;
    bool m_serverListEmpty = false;
    bool m_showConnectDrawer = false;
    int m_shadowSocksIndex = 0;
    int m_indexWsstunnelPort = 0;
    QString m_loginStatusError;
    bool m_loginStatusHasError = false;
    bool m_favorite = false;
};
