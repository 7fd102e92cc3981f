#pragma once

#include "model/serversiteproperties.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

class ConnectVia;
class Settings;
class TunnelType;

// What the front end's connection preferences and the back end's connection
// parameters both answer, with the keys both families read and write. The
// JSON keys travel between front end and back end, the settings key lives
// in the root group "connection-pref": peers and stored files compare them
// exactly.
class ConnectionParameterInterface
{
public:
    // The tunnel put around an OpenVPN connection.
    enum SecureTunnelMode {
        SECURETUNNEL_NONE = 0,
        SECURETUNNEL_SHADOWSOCKS = 1,
        SECURETUNNEL_STUNNEL = 2,
        SECURETUNNEL_WSSTUNNEL = 3,
    };

    virtual ServerSiteProperties::Protocol getProtocol() const = 0;
    // Reloads the user's pinned address and favourite flag of the held site.
    virtual void refreshServerSite(Settings& settings) = 0;
    virtual bool isCipherObfuscated() const = 0;
    virtual QString getCipherName() const = 0;
    virtual bool hasCipherAuthName() const = 0;
    virtual QString getCipherAuthName() const = 0;
    virtual SecureTunnelMode getSecureTunnelMode() const = 0;
    virtual int getShadowSocksPort() const = 0;
    virtual int getWsTunnelPort() const = 0;
    virtual const ConnectVia& getOpenConnectConnectVia() const = 0;
    virtual const TunnelType& getTunnelType() const = 0;
    virtual QJsonObject toJsonMessage() const = 0;

    // Throws UnexpectedSwitchValueException for a value outside the enumeration.
    static QString convertSecureTunnelModeToQString(const SecureTunnelMode& mode);
    // Exact, case-sensitive text; anything else, the empty text included,
    // throws UnexpectedSwitchValueException.
    static SecureTunnelMode convertSecureTunnelModeFromQString(const QString& text);

    static const QString SECURETUNNEL_NONE_STRING;
    static const QString SECURETUNNEL_SHADOWSOCKS_STRING;
    static const QString SECURETUNNEL_STUNNEL_STRING;
    static const QString SECURETUNNEL_WSSTUNNEL_STRING;

    static const QString JSONKEY_TUNNELTYPE;
    static const QString JSONKEY_SERVERSITE;
    static const QString JSONKEY_CONNECTVIA;
    static const QString JSONKEY_SECURETUNNEL_MODE;
    static const QString JSONKEY_SHADOWSOCKS_PORT;
    static const QString JSONKEY_WSTUNNEL_PORT;
    static const QString JSONKEY_CIPHER;
    static const QString JSONKEY_PORT;
    static const QString JSONKEY_AVAILABLE_PORTS;
    static const QString JSONKEY_AUTH;

    static const QString SERVER_SITE_SETTING_KEY;

protected:
    // Readers of the JSON forms, shared by both families. The keys a member
    // needs are required (a missing one throws JsonMessageException); their
    // values are read leniently, as peers send them: a value of another type
    // reads as the empty text, false or 0.
    static void requireKeys(const QJsonObject& json, const QStringList& keys);
    static QString readString(const QJsonObject& json, const QString& key);
    static bool readBool(const QJsonObject& json, const QString& key);
    // A whole number that fits an int; anything else, null included, is 0.
    static int readInt(const QJsonObject& json, const QString& key);
    // "available-ports": each element converted the way a variant converts
    // (a number, or a text of digits), in order; elements that give 0 stand
    // for no port and are dropped. A value that is no array gives no ports.
    static QList<int> readAvailablePorts(const QJsonValue& value);
    // The mode text under the key; any other text, the empty one and a value
    // that is no text included, throws UnexpectedSwitchValueException.
    static SecureTunnelMode readSecureTunnelMode(const QJsonObject& json, const QString& key);

    // Each family declares its own virtual destructor; nothing is ever
    // deleted through this root.
    ConnectionParameterInterface() = default;
    ConnectionParameterInterface(const ConnectionParameterInterface&) = default;
    ConnectionParameterInterface& operator=(const ConnectionParameterInterface&) = default;
    ~ConnectionParameterInterface() = default;
};
