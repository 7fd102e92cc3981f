#pragma once

#include "model/connectionparameters.h"

// Stands where no connection has been chosen yet: no site, stores nothing,
// travels as the empty object, answers WireGuard for its tunnel type and
// never asks for the routing-table program check.
class NullConnectionParameters : public ConnectionParameters
{
public:
    NullConnectionParameters() = default;

    void refreshServerSite(Settings& settings) override;
    QString getCipherName() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    // Leaves the stored tunnel type as it is.
    void writeToSettings(BackendSettings& settings) const override;
    void writeTo(QSettings& settings) const override;
    bool getManageRouteProgramCheck() const override;
    // Another null member, whose check stays off.
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) const override;
    VpnStartupSupport* createVpnStartupSupport(OsAbstraction& os) const override;
    HalvorenServerSite getServerSite() const override;
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker& tracker) const override;
    QList<QString> getHostNamesList() const override;
    void changeServer(const HalvorenServerSite& serverSite) override;

    // Only the empty object; anything else throws JsonMessageException.
    static QSharedPointer<ConnectionParameters> fromJsonMessage(const QJsonObject& json);
};

class NullConnectionParametersFactory
{
public:
    // The caller owns the result.
    static NullConnectionParameters* create();
};
