/*
 * Answers a login check at once, whatever the credentials are.
 */
#include "loginandgetconfig.h"

LoginAndGetConfig::LoginAndGetConfig(HalvorenAPIClient& client)
    : m_client(client)
{
}

void LoginAndGetConfig::check(const QString&, const QString&)
{
    emit configurationReceived();
}
