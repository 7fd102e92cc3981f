#include "connectionparameterinterface.h"

#include "model/unexpectedswitchvalueexception.h"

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
