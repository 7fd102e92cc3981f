#pragma once

#include "model/connectionparameters.h"

// OpenConnect: the site and the way to connect to it.
class OpenConnectConnectionParameters : public ConnectionParameters
{
public:
    OpenConnectConnectionParameters(const HalvorenServerSite& serverSite, const ConnectVia& connectVia,
                                    bool manageRouteProgramCheck);

    ServerSiteProperties::Protocol getProtocol() const override;
    void refreshServerSite(Settings& settings) override;
    QString getCipherName() const override;
    const ConnectVia& getOpenConnectConnectVia() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    void writeTo(QSettings& settings) const override;
    bool getManageRouteProgramCheck() const override;
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) const override;
    VpnStartupSupport* createVpnStartupSupport(OsAbstraction& os) const override;
    HalvorenServerSite getServerSite() const override;
    // Its last line, the protocol, has no line end.
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker& tracker) const override;
    QList<QString> getHostNamesList() const override;
    void changeServer(const HalvorenServerSite& serverSite) override;

    // Throws JsonMessageException for a missing key; values of the wrong
    // type read as 0, false or the empty text.
    static QSharedPointer<ConnectionParameters> fromJsonMessage(const QJsonObject& json);

private:
    HalvorenServerSite m_serverSite;
    // One of the static instances, never owned.
    const ConnectVia* m_connectVia;
    bool m_manageRouteProgramCheck;
};
