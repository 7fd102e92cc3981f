#pragma once

#include "model/connectionparameters.h"

#include <QFileInfo>

// OpenVPN: the way to connect, the site's offer the user chose, the ports
// the user allowed and the secure tunnel put around OpenVPN with its local
// ports.
class OpenVpnConnectionParameters : public ConnectionParameters
{
public:
    // The offer is chosen here, from the site's offers for the protocol of
    // the connect-via kind, the port and the auth digest; it is the invalid
    // cipher when the site has no such offer or the offer lacks the cipher.
    OpenVpnConnectionParameters(const HalvorenServerSite& serverSite, const ConnectVia& connectVia,
                                const QString& cipherName, int port, QList<int> availablePorts,
                                const QString& authName, SecureTunnelMode secureTunnelMode, int shadowSocksPort,
                                int wsTunnelPort, bool manageRouteProgramCheck);

    ServerSiteProperties::Protocol getProtocol() const override;
    void refreshServerSite(Settings& settings) override;
    bool isCipherObfuscated() const override;
    QString getCipherName() const override;
    bool hasCipherAuthName() const override;
    QString getCipherAuthName() const override;
    SecureTunnelMode getSecureTunnelMode() const override;
    int getShadowSocksPort() const override;
    int getWsTunnelPort() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    void writeTo(QSettings& settings) const override;
    bool getManageRouteProgramCheck() const override;
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) const override;
    VpnStartupSupport* createVpnStartupSupport(OsAbstraction& os) const override;
    HalvorenServerSite getServerSite() const override;
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker& tracker) const override;
    BackendOpenVPNConfigCipher getCipher() const override;
    QList<QString> getHostNamesList() const override;
    // The cipher stays the one chosen from the former site.
    void changeServer(const HalvorenServerSite& serverSite) override;

    const ConnectVia& getConnectVia() const { return *m_connectVia; }
    QList<int> getAvailablePorts() const { return m_availablePorts; }
    // The site's OpenVPN file for the protocol, which openvpn is started with.
    QFileInfo getConfigFile() const;

    // Throws JsonMessageException for a missing key and
    // UnexpectedSwitchValueException for a secure-tunnel mode text other
    // than the four; other values of the wrong type read as 0, false or
    // the empty text.
    static QSharedPointer<ConnectionParameters> fromJsonMessage(const QJsonObject& json);

private:
    HalvorenServerSite m_serverSite;
    // One of the static instances, never owned.
    const ConnectVia* m_connectVia;
    BackendOpenVPNConfigCipher m_cipher;
    QList<int> m_availablePorts;
    SecureTunnelMode m_secureTunnelMode;
    int m_shadowSocksPort;
    int m_wsTunnelPort;
    bool m_manageRouteProgramCheck;
};
