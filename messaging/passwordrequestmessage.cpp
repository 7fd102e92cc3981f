/*
 * Carries a request for credentials to the front ends as a flat JSON object, together with the
 * values that prefill the form. The back end's side starts from connection parameters, the reading
 * side from a base already parsed out of the same object; both constructors store the remaining
 * values unchanged.
 */
#include "passwordrequestmessage.h"

#include "model/jsonmessageexception.h"

const QString PasswordRequestMessage::JSONKEY_AUTHRETRY = QStringLiteral("authretry");
const QString PasswordRequestMessage::JSONKEY_USERNAME = QStringLiteral("username");
const QString PasswordRequestMessage::JSONKEY_PASSWORD = QStringLiteral("password");
const QString PasswordRequestMessage::JSONKEY_REMEMBERS_PASSWORD = QStringLiteral("remembers-password");
const QString PasswordRequestMessage::JSONKEY_TYPE = QStringLiteral("request-type");

PasswordRequestMessage::PasswordRequestMessage(QSharedPointer<ConnectionParameters> parameters, int authRetry,
                                               const QString& username, const QString& password,
                                               bool remembersPassword, REQUEST_TYPE requestType)
    : VpnFrontendMessage(std::move(parameters))
    , m_authRetry(authRetry)
    , m_username(username)
    , m_password(password)
    , m_remembersPassword(remembersPassword)
    , m_requestType(requestType)
{
}

// Copies the base, and with it the id that was read, where the constructor above starts a new
// message from the parameters.
PasswordRequestMessage::PasswordRequestMessage(const VpnFrontendMessage& base, int authRetry,
                                               const QString& username, const QString& password,
                                               bool remembersPassword, REQUEST_TYPE requestType)
    : VpnFrontendMessage(base)
    , m_authRetry(authRetry)
    , m_username(username)
    , m_password(password)
    , m_remembersPassword(remembersPassword)
    , m_requestType(requestType)
{
}

QJsonObject PasswordRequestMessage::toJsonMessage() const
{
    QJsonObject json;
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_AUTHRETRY, m_authRetry);
    json.insert(JSONKEY_USERNAME, m_username);
    json.insert(JSONKEY_PASSWORD, m_password);
    json.insert(JSONKEY_REMEMBERS_PASSWORD, m_remembersPassword);
    // Written as a plain number, 1 for REQUEST_TYPE_VPN_CREDENTIALS, so renumbering the enum
    // changes what the other end understands.
    json.insert(JSONKEY_TYPE, int(m_requestType));
    return json;
}

PasswordRequestMessage PasswordRequestMessage::fromJsonMessage(const QJsonObject& json,
                                                               const FrontendMessageFactory& factory)
{
    // Tested before anything is read because the conversions below would silently turn a missing
    // key into 0, false or an empty text.
    for (const QString* key :
         {&JSONKEY_AUTHRETRY, &JSONKEY_USERNAME, &JSONKEY_PASSWORD, &JSONKEY_REMEMBERS_PASSWORD, &JSONKEY_TYPE}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    // A retry count or type that is not a whole number becomes 0, so a type sent as the text "1"
    // reads as an account login. A whole number outside the enum, such as 7, is kept, and code
    // that branches on getRequestType() has to expect it.
    return PasswordRequestMessage(base, json.value(JSONKEY_AUTHRETRY).toInt(0), json.value(JSONKEY_USERNAME).toString(),
                                  json.value(JSONKEY_PASSWORD).toString(),
                                  json.value(JSONKEY_REMEMBERS_PASSWORD).toBool(false),
                                  REQUEST_TYPE(json.value(JSONKEY_TYPE).toInt(0)));
}
