#pragma once

#include "config/backendopenvpnconfigcipher.h"
#include "config/halvorenserversite.h"
#include "model/connectionparameterinterface.h"

#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class BackendSettings;
class ConnectionPreferences;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QSettings;
class TunnelType;
class VpnStartupSupport;
class VpnStateTracker;

// The back end's description of one connection: the server site as the
// installed configuration knows it and the values of one tunnel type. Made
// from the preferences of a start request and kept for that connection;
// every message to the front ends carries its JSON form. One member class
// per tunnel type and a null member for "no connection yet".
//
// The answers given here are those of a member without a cipher, a secure
// tunnel or a WireGuard port; the members that have one answer themselves.
class ConnectionParameters : public ConnectionParameterInterface
{
public:
    ServerSiteProperties::Protocol getProtocol() const override;
    bool isCipherObfuscated() const override;
    bool hasCipherAuthName() const override;
    QString getCipherAuthName() const override;
    SecureTunnelMode getSecureTunnelMode() const override;
    int getShadowSocksPort() const override;
    int getWsTunnelPort() const override;
    // TCP for every member but the OpenConnect one.
    const ConnectVia& getOpenConnectConnectVia() const override;

    // Stores the tunnel type as the default one, then the member itself.
    virtual void writeToSettings(BackendSettings& settings) const;
    // Writes (or removes) the group "connection-pref" of a store positioned
    // at its root, with the keys the front end's preferences read.
    virtual void writeTo(QSettings& settings) const = 0;
    virtual ~ConnectionParameters() = default;
    // Whether the connect sequence checks the routing-table program first.
    virtual bool getManageRouteProgramCheck() const = 0;
    // A new object equal to this one but for the check.
    virtual QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) const = 0;
    // The caller owns the result.
    virtual VpnStartupSupport* createVpnStartupSupport(OsAbstraction& os) const = 0;
    virtual HalvorenServerSite getServerSite() const = 0;
    // Labelled lines for the user, carried by the back end's fatal errors.
    virtual QString getConnectionInfo() const = 0;
    // Start-up progress identifiers reported while the connection is
    // prepared and while its tunnel program starts.
    virtual QString getVpnPreparingString() const = 0;
    virtual QString getVpnStartingString() const = 0;
    virtual QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker& tracker) const = 0;
    virtual BackendOpenVPNConfigCipher getCipher() const;
    virtual int getWireGuardPort() const;
    // Host names or addresses of the site's servers for the tunnel type.
    virtual QList<QString> getHostNamesList() const = 0;
    virtual void changeServer(const HalvorenServerSite& serverSite) = 0;

    // The parameters of a start request, over the site of the installed
    // configuration with the preferences' site id; the routing-table program
    // check is set. Never fails: an unknown id gives the null site, an
    // unknown tunnel type the null member.
    static QSharedPointer<ConnectionParameters>
    createConnectionParametersFromConnectionPreferences(QSharedPointer<ConnectionPreferences> preferences);
    // Whether "connection-pref" holds a server-site id; the store must be
    // at its root.
    static bool isDefaultConnectionSaved(QSettings& settings);
    // Turns the per-tunnel keys of settings version 9 into the saved
    // connection. Called and left inside "preferences".
    static void migrateFromSettingsVersion9(QSettings& settings, const TunnelType& tunnelType,
                                            const HalvorenServerSite& serverSite);
    // The member named by "tunneltype", the null member for the empty
    // object; throws JsonMessageException for a missing key or tunnel type
    // and lets the OpenVPN member's UnexpectedSwitchValueException through
    // for an unknown secure-tunnel mode.
    static QSharedPointer<ConnectionParameters> fromJsonMessage(const QJsonObject& json);

    static const QString JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK;

protected:
    ConnectionParameters() = default;
    ConnectionParameters(const ConnectionParameters&) = default;
    ConnectionParameters& operator=(const ConnectionParameters&) = default;

    // The site of the installed configuration with that id; the null site
    // when there is none.
    static HalvorenServerSite lookUpServerSite(const QString& serverSiteId);
    // The site's servers for the tunnel type, then its dedicated IP.
    static QList<QString> withDedicatedIp(const QStringList& hosts, const HalvorenServerSite& serverSite);
    // The first two lines every member's connection information starts with.
    static QString connectionInfoHeader(const HalvorenServerSite& serverSite, const TunnelType& tunnelType);
    // Removes the whole group "connection-pref" of a store at its root.
    static void removeSavedConnection(QSettings& settings);
};
