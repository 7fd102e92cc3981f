#include "connectionparameterinterface.h"

#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QJsonArray>

#include <cmath>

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
        if (!json.contains(key)) {
            throw JsonMessageException();
        }
    }
}

QString ConnectionParameterInterface::requireString(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString()) {
        throw JsonMessageException();
    }
    return value.toString();
}

bool ConnectionParameterInterface::requireBool(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isBool()) {
        throw JsonMessageException();
    }
    return value.toBool();
}

int ConnectionParameterInterface::requirePort(const QJsonObject& json, const QString& key)
{
    return requirePort(json.value(key));
}

int ConnectionParameterInterface::requirePort(const QJsonValue& value)
{
    if (!value.isDouble()) {
        throw JsonMessageException();
    }
    const double number = value.toDouble();
    if (!(number >= 0 && number <= 65535) || std::floor(number) != number) {
        throw JsonMessageException();
    }
    return int(number);
}

QList<int> ConnectionParameterInterface::readAvailablePorts(const QJsonValue& value)
{
    if (!value.isArray()) {
        throw JsonMessageException();
    }
    QList<int> ports;
    for (const QJsonValue element : value.toArray()) {
        int port = 0;
        if (element.isDouble()) {
            port = requirePort(element);
        } else if (element.isString()) {
            bool ok = false;
            port = element.toString().toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                throw JsonMessageException();
            }
        } else {
            throw JsonMessageException();
        }
        if (port != 0) {
            ports.append(port);
        }
    }
    return ports;
}
