/*
 * Carries the state shown while no tunnel runs, with the credentials, the server sites and the
 * stealth proxies, and converts it to JSON and back. Writing puts the base fields and these values
 * into one flat object. Reading first requires the keys, then parses the two lists and the base,
 * and finally builds the object from those parts.
 */
#include "disconnectedstate.h"

#include "model/jsonmessageexception.h"
#include "model/serversiteproperties.h"

const QString DisconnectedState::JSONKEY_USERNAME = QStringLiteral("username");
const QString DisconnectedState::JSONKEY_PASSWORD = QStringLiteral("password");
const QString DisconnectedState::JSONKEY_REMEMBER_CREDENTIALS = QStringLiteral("remember-credentials");

DisconnectedState::DisconnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected)
    : VpnFrontendMessage(std::move(parameters))
    , m_networkGloballyProtected(networkGloballyProtected)
{
}

// For a message that starts from connection parameters: the base is built new, and the credentials
// and lists are copied in.
DisconnectedState::DisconnectedState(QSharedPointer<ConnectionParameters> parameters, bool networkGloballyProtected,
                                     const QString& username, const QString& password, bool rememberCredentials,
                                     const ServerSiteDetailsLists& serverSiteDetailsLists,
                                     const StealthProxyInfoList& stealthProxyInfoList)
    : VpnFrontendMessage(std::move(parameters))
    , m_networkGloballyProtected(networkGloballyProtected)
    , m_username(username)
    , m_password(password)
    , m_rememberCredentials(rememberCredentials)
    , m_serverSiteDetailsLists(serverSiteDetailsLists)
    , m_stealthProxyInfoList(stealthProxyInfoList)
{
}

// For a message that already has a base, as when reading JSON: the base is copied, so what was
// parsed into it is kept.
DisconnectedState::DisconnectedState(const VpnFrontendMessage& base, bool networkGloballyProtected,
                                     const QString& username, const QString& password, bool rememberCredentials,
                                     const ServerSiteDetailsLists& serverSiteDetailsLists,
                                     const StealthProxyInfoList& stealthProxyInfoList)
    : VpnFrontendMessage(base)
    , m_networkGloballyProtected(networkGloballyProtected)
    , m_username(username)
    , m_password(password)
    , m_rememberCredentials(rememberCredentials)
    , m_serverSiteDetailsLists(serverSiteDetailsLists)
    , m_stealthProxyInfoList(stealthProxyInfoList)
{
}

QJsonObject DisconnectedState::toJsonMessage() const
{
    QJsonObject json;
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_NETWORK_GLOBALLY_PROTECTED, m_networkGloballyProtected);
    json.insert(JSONKEY_USERNAME, m_username);
    json.insert(JSONKEY_PASSWORD, m_password);
    json.insert(JSONKEY_REMEMBER_CREDENTIALS, m_rememberCredentials);
    // The two lists supply both their keys and their JSON form, so a change of format belongs in
    // their classes, not here.
    json.insert(ServerSiteProperties::JSON_ALL_SERVERS_DETAIL, ServerSiteDetailsLists::toJson(m_serverSiteDetailsLists));
    json.insert(StealthProxyInfoList::JSON_ALL_STEALTHSERVERS, m_stealthProxyInfoList.toJson());
    return json;
}

DisconnectedState DisconnectedState::fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory)
{
    // Only presence is required: an empty user name or password passes, while a message without
    // the key is rejected.
    for (const QString* key : {&JSONKEY_NETWORK_GLOBALLY_PROTECTED, &JSONKEY_USERNAME, &JSONKEY_PASSWORD,
                               &JSONKEY_REMEMBER_CREDENTIALS, &ServerSiteProperties::JSON_ALL_SERVERS_DETAIL,
                               &StealthProxyInfoList::JSON_ALL_STEALTHSERVERS}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    // The list readers receive the whole message, not the value under their key, unlike the
    // writer, which inserts just that value.
    const ServerSiteDetailsLists lists = ServerSiteDetailsLists::fromJson_legacy(json);
    const StealthProxyInfoList proxies = StealthProxyInfoList::fromJson_legacy(json);
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    // A flag that is not a JSON boolean reads as false: "remember-credentials" sent as 1 or as the
    // text "true" does not turn it on.
    return DisconnectedState(base, json.value(JSONKEY_NETWORK_GLOBALLY_PROTECTED).toBool(false),
                             json.value(JSONKEY_USERNAME).toString(), json.value(JSONKEY_PASSWORD).toString(),
                             json.value(JSONKEY_REMEMBER_CREDENTIALS).toBool(false), lists, proxies);
}
