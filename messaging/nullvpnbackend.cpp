/*
 * Each override passes its own name to dropped(), which writes one debug line and returns; the
 * caller gets no error and nothing is queued for a later back end.
 */
#include "nullvpnbackend.h"

#include <QDebug>

// Logged at debug level although the text says warning, so a filter that mutes debug output hides
// these lines.
void NullVpnBackend::dropped(const char* operation)
{
    qDebug() << "Warning: no back end is connected yet, dropped:" << operation;
}

void NullVpnBackend::sendError(const VpnBackendErrorMessage&)
{
    dropped("sendError");
}

void NullVpnBackend::startVPN(const StartVpnMessage&)
{
    dropped("startVPN");
}

void NullVpnBackend::skipCurrentOperation()
{
    dropped("skipCurrentOperation");
}

void NullVpnBackend::abortConnection()
{
    dropped("abortConnection");
}

void NullVpnBackend::passwordReply(const PasswordReplyMessage&)
{
    // Only the operation's name is logged, which keeps the user name and password out of the log.
    dropped("passwordReply");
}

void NullVpnBackend::stopVPN()
{
    dropped("stopVPN");
}

void NullVpnBackend::setSystemNameServers(const DnsListEntry&)
{
    dropped("setSystemNameServers");
}

void NullVpnBackend::dismissFrontendMessage(unsigned long long)
{
    dropped("dismissFrontendMessage");
}

void NullVpnBackend::refreshPublicIp()
{
    dropped("refreshPublicIp");
}

void NullVpnBackend::resetDefaultConfig()
{
    dropped("resetDefaultConfig");
}

void NullVpnBackend::updateServerList()
{
    dropped("updateServerList");
}

void NullVpnBackend::dismissFirstLoginPage()
{
    dropped("dismissFirstLoginPage");
}

void NullVpnBackend::logout()
{
    dropped("logout");
}

void NullVpnBackend::loginRequested()
{
    dropped("loginRequested");
}

void NullVpnBackend::changeTapTunDriver()
{
    dropped("changeTapTunDriver");
}
