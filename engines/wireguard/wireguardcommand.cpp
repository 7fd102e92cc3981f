/*
 * Answers the questions asked of a tunnel command without running one: the setters drop what they
 * get, and only isIPv6DisableNeeded() works out a result.
 */
#include "wireguardcommand.h"

#include "config/backendsettings.h"
#include "platform/macos/osabstraction.h"

WireguardCommand::WireguardCommand(OsAbstraction& os)
    : m_os(os)
{
}

QString WireguardCommand::getProgram()
{
    return QString();
}

void WireguardCommand::enableManagementUpDown() {}

bool WireguardCommand::isIPv6DisableNeeded()
{
    // Both must hold: with leak prevention on but IPv6 already off in the system, nothing is left
    // to disable.
    return BackendSettings().preventIPv6Leak() && m_os.isIPv6Enabled();
}

void WireguardCommand::start(QProcess&) {}

void WireguardCommand::enableManagementQuery() {}

void WireguardCommand::setCipher(const BackendOpenVPNConfigCipher&) {}

void WireguardCommand::addRemote(const QHostAddress&) {}

void WireguardCommand::setPersistTun() {}

void WireguardCommand::clearPersistTun() {}

void WireguardCommand::setDirectConnection() {}

void WireguardCommand::setHttpProxy(const QString&, const QString&) {}

void WireguardCommand::setSocks5Proxy(const QString&, const QString&) {}
