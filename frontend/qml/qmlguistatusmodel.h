/*
 * Declares the store that links the C++ side of a running VPN to the QML status screens. QML reads
 * the state through properties, each with an inline getter and a notify signal; C++ code writes
 * through the setters. Properties without a WRITE accessor cannot be assigned from QML. The model
 * and its controller refer to each other: the model holds the controller by shared pointer, and
 * the controller is given the model's address when it is created. Requests from the screens come
 * in through the invokable methods.
 */
#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>

class VpnFrontendStatusController;

// What the status screens (both themes) bind to while a VPN runs: a passive
// store of display texts and flags. Its controller computes every value
// from the back end's messages and the settings and holds the timer that
// refreshes the connection time; the screen's clicks leave as the signals
// stopOpenVpn and refreshPublicIp.
//
// Setters store and then notify, also when the value did not change.
class QmlGuiStatusModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString localIp READ getlocalIp WRITE setTextLocalIp NOTIFY localIPChanged)
    Q_PROPERTY(QString city READ getCity WRITE setCity NOTIFY cityChanged)
    Q_PROPERTY(QString country READ getCountry WRITE setCountry NOTIFY countryChanged)
    Q_PROPERTY(QString flag READ getFlag WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(QString flagSvg READ getFlagSvg WRITE setFlag NOTIFY flagChanged)
    Q_PROPERTY(bool stealthIcon READ getStealthIcon NOTIFY stealthIconChanged)
    Q_PROPERTY(bool isObsTCP READ getIsObsTCP NOTIFY isObsTCPChanged)
    Q_PROPERTY(bool isSSLConnection READ getIsSSLConnection NOTIFY isSSLConnectionChanged)
    Q_PROPERTY(QString protocol READ getProtocol WRITE setTextProtocol NOTIFY protocolChanged)
    Q_PROPERTY(QString cipher READ getCipher WRITE setTextCipher NOTIFY cipherChanged)
    Q_PROPERTY(QString statusText READ getStatusText WRITE setTextStatus NOTIFY statusTextChanged)
    Q_PROPERTY(QString statusColor READ getStatusColor WRITE setStatusColor NOTIFY statusColorChanged)
    Q_PROPERTY(QString statusIconColor READ getStatusIconColor WRITE setIconColorFastatus NOTIFY statusIconColorChanged)
    Q_PROPERTY(QString publicIp READ getPublicIp WRITE setTextPublicIp NOTIFY publicIpChanged)
    Q_PROPERTY(QString sentByte READ getSentByte WRITE setTextSent NOTIFY sendByteChanged)
    Q_PROPERTY(QString receivedByte READ getReceivedByte WRITE setTextReceived NOTIFY receivedByteChanged)
    Q_PROPERTY(QString connectedFor READ getConnectedFor WRITE setTextConnectedFor NOTIFY connectedForChanged)
    Q_PROPERTY(bool enableHmacWidget READ isHmacWidget NOTIFY enableHmacWidgetChanged)
    Q_PROPERTY(QString textHmac READ getTextHmac WRITE setTextHmac NOTIFY textHmacChanged)
    Q_PROPERTY(bool enablePinServerIp READ isEnablePinServerIp NOTIFY enablePinServerIpChanged)
    Q_PROPERTY(bool checkedPin READ isCheckedPinServerIP NOTIFY checkedPinChanged)
    Q_PROPERTY(bool showPinServer READ isShowPinServer NOTIFY showPinServerChanged)
    Q_PROPERTY(QString toolTipPinServerIp READ getToolTipPinServerIp WRITE setToolTipPinServerIp NOTIFY
                   toolTipPinServerIpChanged)
    Q_PROPERTY(QString toolTipRemoteIpLabel READ getToolTipRemoteIpLabel WRITE setToolTipRemoteIpLabel NOTIFY
                   toolTipRemoteIpLabelChanged)
    Q_PROPERTY(QString remoteIpLabel READ getRemoteIpLabel WRITE setTextRemoteIpLabel NOTIFY remoteIpLabelChanged)
    Q_PROPERTY(QString toolTipRemoteIp READ getToolTipRemoteIp WRITE setToolTipRemoteIp NOTIFY toolTipRemoteIpChanged)
    Q_PROPERTY(QString remoteIpText READ getRemoteIpText WRITE setTextRemoteIp NOTIFY remoteIpTextChanged)
    Q_PROPERTY(QString toolTipPublicIp READ getToolTipPublicIp WRITE setToolTipPublicIp NOTIFY toolTipPublicIpChanged)
    Q_PROPERTY(QString pfsAndTlsVersionText READ getPfsAndTlsText WRITE setTextPfsAndTlsVersion NOTIFY
                   pfsAndTlsTextChanged)
    Q_PROPERTY(QString pfsAndTlsVersionToolTip READ getPfsAndTlsToolTip WRITE setToolTipPfsAndTlsVersion NOTIFY
                   pfsAndTlsToolTipChanged)
    Q_PROPERTY(QString pfsAndTlsLabelText READ getPfsAndTlsLabel WRITE setTextPfsAndTlsLabel NOTIFY
                   pfsAndTlsLabelChanged)
    Q_PROPERTY(QString tunnelTypeName READ getTunnelTypeName NOTIFY tunnelTypeNameChanged)
    Q_PROPERTY(bool showStatusDrawer READ getShowStatusDrawer WRITE setShowStatusDrawer NOTIFY showStatusDrawerChanged)
    Q_PROPERTY(QString dnsName READ getDnsName NOTIFY dnsNameChanged)
    Q_PROPERTY(bool favorite READ hasFavorite WRITE setUpFavorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool stealthLabel READ getStealthLabel NOTIFY stealthLabelChanged)
    Q_PROPERTY(bool enableCipherIcon READ isEnableCipherIcon NOTIFY cipherIconChanged)

public:
    // The what-is-my-IP page is the target of the "Verified" link.
    QmlGuiStatusModel(const QString& whatIsMyIpUrl, QObject* parent = nullptr);
    // Defined in the .cpp file, where the controller's class is complete. It gives up the model's
    // share of the controller, which lives on only if someone still holds a pointer from
    // getController.
    ~QmlGuiStatusModel() override;

    // Hands out shared ownership: a caller that keeps the copy keeps the controller alive,
    // possibly beyond the model, so a long-lived holder has to allow for the model being gone.
    QSharedPointer<VpnFrontendStatusController> getController() const { return m_controller; }

    // The getters return the stored member and never ask the controller, so a value is as recent
    // as the last write to it. Texts are returned by value; QString shares its data until one copy
    // is changed, so this stays cheap.
    QString getlocalIp() const { return m_localIp; }
    QString getCity() const { return m_city; }
    QString getCountry() const { return m_country; }
    QString getFlag() const { return m_flag; }
    QString getFlagSvg() const { return m_flagSvg; }
    bool getStealthIcon() const { return m_stealthIcon; }
    bool getIsObsTCP() const { return m_isObsTCP; }
    bool getIsSSLConnection() const { return m_isSSLConnection; }
    QString getProtocol() const { return m_protocol; }
    QString getCipher() const { return m_cipher; }
    QString getStatusText() const { return m_statusText; }
    QString getStatusColor() const { return m_statusColor; }
    QString getStatusIconColor() const { return m_statusIconColor; }
    QString getPublicIp() const { return m_publicIp; }
    QString getSentByte() const { return m_sentByte; }
    QString getReceivedByte() const { return m_receivedByte; }
    QString getConnectedFor() const { return m_connectedFor; }
    bool isHmacWidget() const { return m_enableHmacWidget; }
    QString getTextHmac() const { return m_textHmac; }
    // Three independent flags describe the pin control: whether it is enabled, whether it is
    // ticked and whether it is shown. No setter adjusts the other two, so a caller that wants a
    // consistent picture has to set each one.
    bool isEnablePinServerIp() const { return m_enablePinServerIp; }
    bool isCheckedPinServerIP() const { return m_checkedPin; }
    bool isShowPinServer() const { return m_showPinServer; }
    QString getToolTipPinServerIp() const { return m_toolTipPinServerIp; }
    QString getToolTipRemoteIpLabel() const { return m_toolTipRemoteIpLabel; }
    QString getRemoteIpLabel() const { return m_remoteIpLabel; }
    QString getToolTipRemoteIp() const { return m_toolTipRemoteIp; }
    QString getRemoteIpText() const { return m_remoteIpText; }
    QString getToolTipPublicIp() const { return m_toolTipPublicIp; }
    QString getPfsAndTlsText() const { return m_pfsAndTlsText; }
    QString getPfsAndTlsToolTip() const { return m_pfsAndTlsToolTip; }
    QString getPfsAndTlsLabel() const { return m_pfsAndTlsLabel; }
    QString getTunnelTypeName() const { return m_tunnelTypeName; }
    bool getShowStatusDrawer() const { return m_showStatusDrawer; }
    QString getDnsName() const { return m_dnsName; }
    bool hasFavorite() const { return m_favorite; }
    bool getStealthLabel() const { return m_stealthLabel; }
    bool isEnableCipherIcon() const { return m_enableCipherIcon; }
    // Returns the same member as getRemoteIpText, so setTextRemoteIp changes what both give.
    QString getTextRemoteIp() const { return m_remoteIpText; }

    // The text setters take the finished text: units, translation and formatting are up to the
    // caller, since the value reaches QML unchanged.
    void setTextLocalIp(const QString& value);
    void setCity(const QString& value);
    void setCountry(const QString& value);
    void setFlag(const QString& value);
    void setFlagSvg(const QString& value);
    void setObsInfo(bool value);
    // Reports through isSSLConnection; false is a normal argument here, so a call does not by
    // itself mean that something becomes visible.
    void showSSLInfo(bool value);
    void setTextProtocol(const QString& value);
    void setTextCipher(const QString& value);
    void setTextStatus(const QString& value);
    void setStatusColor(const QString& value);
    void setIconColorFastatus(const QString& value);
    void setTextPublicIp(const QString& value);
    void setTextSent(const QString& value);
    void setTextReceived(const QString& value);
    void setTextConnectedFor(const QString& value);
    void setTextHmac(const QString& value);
    void setEnablePinServerIp(bool value);
    void setPinServerIp(bool value);
    void setToolTipPinServerIp(const QString& value);
    void setToolTipRemoteIpLabel(const QString& value);
    void setTextRemoteIpLabel(const QString& value);
    void setToolTipRemoteIp(const QString& value);
    void setTextRemoteIp(const QString& value);
    void setToolTipPublicIp(const QString& value);
    void setTextPfsAndTlsVersion(const QString& value);
    void setToolTipPfsAndTlsVersion(const QString& value);
    void setTextPfsAndTlsLabel(const QString& value);
    void setTunnelTypeName(const QString& value);
    void setShowStatusDrawer(bool value);
    void setDnsName(const QString& value);
    // Stores and announces the mark for the screen only; the controller is not told. It is also
    // the WRITE accessor of favorite, so an assignment in QML ends here.
    void setUpFavorite(bool value);
    // The next six methods work in pairs with fixed values, and they are the only writers of
    // stealthIcon, enableHmacWidget and showPinServer.
    void showStealthIcon();
    void hideStealthIcon();
    void showHmacWidget();
    void hideHmacWidget();
    void showPinServerIp();
    void hidePinServerIp();

    // From the screens.
    Q_INVOKABLE void emitStopOpenVpn();
    Q_INVOKABLE void emitRefreshPublicIp();
    // Flips checkedPin without a signal; the controller then shows the
    // stored result.
    Q_INVOKABLE void on_pinServerIP_clicked();
    // The screen sets favorite itself before it calls these.
    Q_INVOKABLE void setServerAsFavorite();
    Q_INVOKABLE void unsetServerAsFavorite();

public slots:
    // A public slot, so other code can ask for a refresh without waiting for the timer. The model
    // computes no time itself; the new text has to come in through setTextConnectedFor.
    void refreshConnectionTime();

signals:
    // The notify signals carry no value, so a listener has to read the getter. Some names differ
    // from their property, as localIPChanged does for localIp; QML handlers follow the property
    // name, here onLocalIpChanged.
    void localIPChanged();
    void cityChanged();
    void countryChanged();
    void flagChanged();
    void stealthIconChanged();
    void isObsTCPChanged();
    void isSSLConnectionChanged();
    void protocolChanged();
    void cipherChanged();
    void statusTextChanged();
    void statusColorChanged();
    void statusIconColorChanged();
    void publicIpChanged();
    void sendByteChanged();
    void receivedByteChanged();
    void connectedForChanged();
    void enableHmacWidgetChanged();
    void textHmacChanged();
    void enablePinServerIpChanged();
    void checkedPinChanged();
    void showPinServerChanged();
    void toolTipPinServerIpChanged();
    void toolTipRemoteIpLabelChanged();
    void remoteIpLabelChanged();
    void toolTipRemoteIpChanged();
    void remoteIpTextChanged();
    void toolTipPublicIpChanged();
    void pfsAndTlsTextChanged();
    void pfsAndTlsToolTipChanged();
    void pfsAndTlsLabelChanged();
    void tunnelTypeNameChanged();
    void showStatusDrawerChanged();
    void dnsNameChanged();
    void favoriteChanged();
    void stealthLabelChanged();
    void cipherIconChanged();
    // Not tied to a property: this signal and the next are requests from the user, and the model
    // changes none of its own values when it emits them.
    void stopOpenVpn();
    void refreshPublicIp();

private:
    // Declared first, so it is created first and destroyed last among the members. If the model
    // holds the last pointer, the strings below are already gone when the controller is destroyed,
    // so its destructor must not call back into the model.
    QSharedPointer<VpnFrontendStatusController> m_controller;
    QString m_whatIsMyIpUrl;
    QString m_localIp;
    QString m_city;
    QString m_country;
    QString m_flag;
    QString m_flagSvg;
    // Flags start as false and texts as empty, so a screen that binds before the first update
    // shows nothing switched on and no text.
    bool m_stealthIcon = false;
    bool m_isObsTCP = false;
    bool m_isSSLConnection = false;
    QString m_protocol;
    QString m_cipher;
    QString m_statusText;
    QString m_statusColor;
    QString m_statusIconColor;
    QString m_publicIp;
    QString m_sentByte;
    QString m_receivedByte;
    QString m_connectedFor;
    bool m_enableHmacWidget = false;
    QString m_textHmac;
    bool m_enablePinServerIp = false;
    // Changes in two places, and only setPinServerIp emits checkedPinChanged.
    bool m_checkedPin = false;
    bool m_showPinServer = false;
    QString m_toolTipPinServerIp;
    QString m_toolTipRemoteIpLabel;
    QString m_remoteIpLabel;
    QString m_toolTipRemoteIp;
    QString m_remoteIpText;
    QString m_toolTipPublicIp;
    QString m_pfsAndTlsText;
    QString m_pfsAndTlsToolTip;
    QString m_pfsAndTlsLabel;
    QString m_tunnelTypeName;
    // Can be changed from both sides: the property is writable in QML and C++ code may call the
    // setter, and either way the signal goes out.
    bool m_showStatusDrawer = false;
    QString m_dnsName;
    bool m_favorite = false;
    bool m_stealthLabel = false;
    bool m_enableCipherIcon = false;
};
