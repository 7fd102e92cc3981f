#pragma once

#include "messaging/vpnconnectionstate.h"
#include "messaging/vpnfrontendmessage.h"
#include "model/serversitedetailslists.h"
#include "model/stealthproxyinfolist.h"

#include <QString>

// No VPN runs. Carries the stored account credentials, in plain text, and
// the lists the front end offers; front ends also hold one of their own
// before the back end has spoken.
class DisconnectedState : public VpnFrontendMessage, public VpnConnectionState
{
public:
    // New id, empty credentials and lists.
    DisconnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected);
    DisconnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected,
                      const QString& username, const QString& password, bool rememberCredentials,
                      const ServerSiteDetailsLists& serverSiteDetailsLists,
                      const StealthProxyInfoList& stealthProxyInfoList);
    DisconnectedState(const VpnFrontendMessage& base, bool networkGloballyProtected, const QString& username,
                      const QString& password, bool rememberCredentials,
                      const ServerSiteDetailsLists& serverSiteDetailsLists,
                      const StealthProxyInfoList& stealthProxyInfoList);

    bool isNetworkGloballyProtected() const override { return m_networkGloballyProtected; }
    bool isVpnRunning() const override { return false; }
    bool rememberCredentials() const override { return m_rememberCredentials; }

    const QString& getUsername() const { return m_username; }
    const QString& getPassword() const { return m_password; }
    ServerSiteDetailsLists getServerSiteDetailsLists() const { return m_serverSiteDetailsLists; }
    StealthProxyInfoList getStealthProxyInfoList() const { return m_stealthProxyInfoList; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id.
    static DisconnectedState fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString JSONKEY_USERNAME;
    static const QString JSONKEY_PASSWORD;
    static const QString JSONKEY_REMEMBER_CREDENTIALS;

private:
    bool m_networkGloballyProtected;
    QString m_username;
    QString m_password;
    bool m_rememberCredentials = false;
    ServerSiteDetailsLists m_serverSiteDetailsLists;
    StealthProxyInfoList m_stealthProxyInfoList;
};
