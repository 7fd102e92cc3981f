#pragma once

#include "model/connectionparameterinterface.h"
#include "model/serversitedetails.h"

#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>

class ConnectVia;
class QSettings;
class Settings;
class TunnelType;

// The user's connection choice as the front end makes it: the tunnel type,
// the server site and what belongs to that tunnel type. One member class
// per tunnel type and a null member. The back end receives it as JSON in
// the start request and stores it in the root group "connection-pref",
// from which the front end reads it back at the next start.
//
// The answers given here are those of a member that has no such choice.
class ConnectionPreferences : public ConnectionParameterInterface
{
public:
    ServerSiteProperties::Protocol getProtocol() const override;
    bool isCipherObfuscated() const override;
    QString getCipherName() const override;
    bool hasCipherAuthName() const override;
    QString getCipherAuthName() const override;
    SecureTunnelMode getSecureTunnelMode() const override;
    int getShadowSocksPort() const override;
    int getWsTunnelPort() const override;
    const ConnectVia& getOpenConnectConnectVia() const override;
    const TunnelType& getTunnelType() const override;

    virtual ServerSiteDetails getServerSite() const = 0;
    // Stores the tunnel type as the default one, then the member itself.
    virtual void writeToSettings(Settings& settings) const;
    // Writes the group "connection-pref" of a store positioned at its root.
    virtual void writeTo(QSettings& settings) const = 0;
    virtual const ConnectVia& getConnectVia() const;
    virtual int getOpenVpnPort() const;
    virtual QList<int> getOpenVpnPorts() const;
    virtual int getWireGuardPort() const;
    virtual void changeServer(ServerSiteDetails serverSite) = 0;
    virtual ~ConnectionPreferences() = default;

    // The stored member of the stored tunnel type; never null.
    static QSharedPointer<ConnectionPreferences> createConnectionPreferencesFromSettings(Settings& settings);
    // The same with the server site replaced by the given one.
    static QSharedPointer<ConnectionPreferences>
    createConnectionPreferencesFromSettingsAndServer(Settings& settings, ServerSiteDetails serverSite);
    // Whether "connection-pref" holds a server-site id; the store must be at its root.
    static bool isDefaultConnectionSaved(QSettings& settings);
    // The member named by "tunneltype"; throws JsonMessageException for a
    // missing key or tunnel type, UnexpectedSwitchValueException for an
    // unknown secure-tunnel mode.
    static QSharedPointer<ConnectionPreferences> fromJsonMessage(const QJsonObject& json);

    static const QString CONN_PREFERENCES_SETTINGS_KEY;

    // Keys of the group "connection-pref" besides the server-site id.
    static const QString CONNECTVIA_SETTING_KEY;
    static const QString CIPHER_SETTING_KEY;
    static const QString PORT_SETTING_KEY;
    static const QString AVAILABLE_PORTS_SETTING_KEY;
    static const QString AUTH_SETTING_KEY;
    static const QString SECURETUNNEL_MODE_SETTING_KEY;
    static const QString SHADOWSOCKS_PORT_SETTING_KEY;
    static const QString WSTUNNEL_PORT_SETTING_KEY;

protected:
    ConnectionPreferences() = default;
    ConnectionPreferences(const ConnectionPreferences&) = default;
    ConnectionPreferences& operator=(const ConnectionPreferences&) = default;

    // Helpers shared by the members' readers and writers.

    // The record of the front end's current list with the stored id, an
    // empty record when the list has none. The store is inside "connection-pref".
    static ServerSiteDetails readServerSite(QSettings& settings);
    // The record of the current list with that id, an empty one when absent.
    static ServerSiteDetails lookUpServerSite(const QString& serverSiteId);
};
