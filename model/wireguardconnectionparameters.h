/*
 * Declares the WireGuard form of ConnectionParameters, through whose virtual methods callers can
 * handle it without knowing the tunnel type. The site can be replaced or refreshed in place; the
 * port and the flag are fixed at construction. A different flag therefore needs a new object,
 * which withManageRouteProgramCheck() makes.
 */
#pragma once

#include "model/connectionparameters.h"

// WireGuard: the site and the server port (0: none chosen).
class WireGuardConnectionParameters : public ConnectionParameters
{
public:
    WireGuardConnectionParameters(const HalvorenServerSite& serverSite, int wireGuardPort,
                                  bool manageRouteProgramCheck);

    void refreshServerSite(Settings& settings) override;
    QString getCipherName() const override;
    const TunnelType& getTunnelType() const override;
    QJsonObject toJsonMessage() const override;

    void writeTo(QSettings& settings) const override;
    bool getManageRouteProgramCheck() const override;
    // Leaves this object unchanged, so others that share it keep their flag.
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) const override;
    VpnStartupSupport* createVpnStartupSupport(OsAbstraction& os) const override;
    HalvorenServerSite getServerSite() const override;
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker& tracker) const override;
    int getWireGuardPort() const override;
    QList<QString> getHostNamesList() const override;
    void changeServer(const HalvorenServerSite& serverSite) override;

    // Throws JsonMessageException for a missing key; values of the wrong
    // type read as 0, false or the empty text.
    static QSharedPointer<ConnectionParameters> fromJsonMessage(const QJsonObject& json);

private:
    HalvorenServerSite m_serverSite;
    // Passed on unchanged, 0 included, to messages, settings and the info text.
    int m_wireGuardPort;
    bool m_manageRouteProgramCheck;
};
