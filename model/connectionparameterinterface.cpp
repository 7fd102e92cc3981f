/*
 * Translates between the values of a connection and the texts and JSON values that carry them.
 * Mode names convert in both directions through the same four constants, so a mode written on one
 * side reads back as the same mode on the other. Reading is split into steps: requireKeys() checks
 * presence alone, the single-value readers replace a wrong type by a neutral value, and the mode
 * reader then rejects any text that names no mode.
 */
#include "connectionparameterinterface.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QJsonArray>

#include <limits>

const QString ConnectionParameterInterface::SECURETUNNEL_NONE_STRING = QStringLiteral("securetunnel-none");
const QString ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS_STRING = QStringLiteral("securetunnel-shadowsocks");
const QString ConnectionParameterInterface::SECURETUNNEL_STUNNEL_STRING = QStringLiteral("securetunnel-stunnel");
const QString ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL_STRING = QStringLiteral("securetunnel-wsstunnel");

const QString ConnectionParameterInterface::JSONKEY_TUNNELTYPE = QStringLiteral("tunneltype");
const QString ConnectionParameterInterface::JSONKEY_SERVERSITE = QStringLiteral("serversite");
const QString ConnectionParameterInterface::JSONKEY_CONNECTVIA = QStringLiteral("connectvia");
const QString ConnectionParameterInterface::JSONKEY_SECURETUNNEL_MODE = QStringLiteral("securetunnel-mode");
const QString ConnectionParameterInterface::JSONKEY_SHADOWSOCKS_PORT = QStringLiteral("shadowsocks-port");
const QString ConnectionParameterInterface::JSONKEY_WSTUNNEL_PORT = QStringLiteral("wstunnel-port");
const QString ConnectionParameterInterface::JSONKEY_CIPHER = QStringLiteral("cipher");
const QString ConnectionParameterInterface::JSONKEY_PORT = QStringLiteral("port");
const QString ConnectionParameterInterface::JSONKEY_AVAILABLE_PORTS = QStringLiteral("available-ports");
const QString ConnectionParameterInterface::JSONKEY_AUTH = QStringLiteral("auth");

const QString ConnectionParameterInterface::SERVER_SITE_SETTING_KEY = QStringLiteral("serverSiteid");

QString ConnectionParameterInterface::convertSecureTunnelModeToQString(const SecureTunnelMode& mode)
{
    // There is no default label, so a compiler can warn about an enumerator without a case. The
    // throw below catches numbers cast to the enumeration from outside its values.
    switch (mode) {
    case SECURETUNNEL_NONE:
        return SECURETUNNEL_NONE_STRING;
    case SECURETUNNEL_SHADOWSOCKS:
        return SECURETUNNEL_SHADOWSOCKS_STRING;
    case SECURETUNNEL_STUNNEL:
        return SECURETUNNEL_STUNNEL_STRING;
    case SECURETUNNEL_WSSTUNNEL:
        return SECURETUNNEL_WSSTUNNEL_STRING;
    }
    throw UnexpectedSwitchValueException();
}

ConnectionParameterInterface::SecureTunnelMode
ConnectionParameterInterface::convertSecureTunnelModeFromQString(const QString& text)
{
    // These pairs mirror the switch above; a new mode needs an entry in both, or its written text
    // cannot be read back.
    if (text == SECURETUNNEL_NONE_STRING) {
        return SECURETUNNEL_NONE;
    }
    if (text == SECURETUNNEL_SHADOWSOCKS_STRING) {
        return SECURETUNNEL_SHADOWSOCKS;
    }
    if (text == SECURETUNNEL_STUNNEL_STRING) {
        return SECURETUNNEL_STUNNEL;
    }
    if (text == SECURETUNNEL_WSSTUNNEL_STRING) {
        return SECURETUNNEL_WSSTUNNEL;
    }
    throw UnexpectedSwitchValueException();
}

void ConnectionParameterInterface::requireKeys(const QJsonObject& json, const QStringList& keys)
{
    for (const QString& key : keys) {
        // A key that holds null counts as present, so it passes here and the readers turn it into
        // their neutral value.
        if (!json.contains(key)) {
            throw JsonMessageException();
        }
    }
}

QString ConnectionParameterInterface::readString(const QJsonObject& json, const QString& key)
{
    return json.value(key).toString();
}

bool ConnectionParameterInterface::readBool(const QJsonObject& json, const QString& key)
{
    return json.value(key).toBool(false);
}

int ConnectionParameterInterface::readInt(const QJsonObject& json, const QString& key)
{
    // Neither 80.5 nor the text "80" is a whole JSON number, so both give 0; only the port list
    // below also converts texts.
    return json.value(key).toInt(0);
}

QList<int> ConnectionParameterInterface::readAvailablePorts(const QJsonValue& value)
{
    QList<int> ports;
    for (const QJsonValue element : value.toArray()) {
        // A variant wraps a number beyond the range of int into some other
        // number; such an element names no port.
        if (element.isDouble()) {
            const double number = element.toDouble();
            // Both limits of int are exact as doubles, so the edges themselves are accepted.
            // Writing the test as a negated range also rejects NaN, for which every comparison is
            // false. For example, 4294967739, which is 2^32 + 443, is skipped and cannot turn into
            // port 443.
            if (!(number >= double(std::numeric_limits<int>::min())
                  && number <= double(std::numeric_limits<int>::max()))) {
                continue;
            }
        }
        // The array [443, "1194", "x", null] gives 443 and 1194, since the last two convert to 0.
        const int port = element.toVariant().toInt();
        if (port != 0) {
            ports.append(port);
        }
    }
    return ports;
}

ConnectionParameterInterface::SecureTunnelMode
ConnectionParameterInterface::readSecureTunnelMode(const QJsonObject& json, const QString& key)
{
    return convertSecureTunnelModeFromQString(readString(json, key));
}
