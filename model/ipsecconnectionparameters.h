#pragma once

#include "model/connectionparameters.h"

// IPsec: the site alone. It stores nothing and travels as the empty
// object, so the front ends see IPsec parameters as the null member.
class IpSecConnectionParameters : public ConnectionParameters
{
public:
    IpSecConnectionParameters(const HalvorenServerSite& serverSite, bool manageRouteProgramCheck);

    void refreshServerSite(Settings& settings) override;
    QString getCipherName() const override;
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
    QList<QString> getHostNamesList() const override;
    // Takes the new site, like the other members.
    void changeServer(const HalvorenServerSite& serverSite) override;

private:
    HalvorenServerSite m_serverSite;
    bool m_manageRouteProgramCheck;
};
