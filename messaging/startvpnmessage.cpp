/*
 * Carries a connect request to and from JSON. Writing starts with the base message's members and
 * adds the preferences, credentials and flags; reading checks the required keys, rebuilds the base
 * and has the factory rebuild the preferences. The route program check is not a constructor
 * argument: it starts as on, and fromJsonMessage sets it afterwards.
 */
#include "startvpnmessage.h"

#include "messaging/backendmessagefactory.h"
#include "model/connectionpreferences.h"
#include "model/jsonmessageexception.h"

const QString StartVpnMessage::JSONKEY_PARAMETERS = QStringLiteral("parameters");
const QString StartVpnMessage::JSONKEY_USERNAME = QStringLiteral("username");
const QString StartVpnMessage::JSONKEY_PASSWORD = QStringLiteral("password");
const QString StartVpnMessage::JSONKEY_SAVE_PASSWORD = QStringLiteral("save-password");
const QString StartVpnMessage::JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK = QStringLiteral("manage-route-program-check");

StartVpnMessage::StartVpnMessage(QSharedPointer<ConnectionPreferences> preferences, const QString& username,
                                 const QString& password, bool savePassword)
    : m_preferences(std::move(preferences))
    , m_username(username)
    , m_password(password)
    , m_savePassword(savePassword)
{
}

// Copies the base message instead of making a new one, so a decoded request keeps the identity it
// was sent with.
StartVpnMessage::StartVpnMessage(const VpnBackendMessage& base, QSharedPointer<ConnectionPreferences> preferences,
                                 const QString& username, const QString& password, bool savePassword)
    : VpnBackendMessage(base)
    , m_preferences(std::move(preferences))
    , m_username(username)
    , m_password(password)
    , m_savePassword(savePassword)
{
}

QJsonObject StartVpnMessage::toJsonMessage() const
{
    QJsonObject json;
    VpnBackendMessage::toJsonMessage(json);
    // No preferences travel as the empty object, the null member.
    json.insert(JSONKEY_PARAMETERS, m_preferences ? m_preferences->toJsonMessage() : QJsonObject());
    json.insert(JSONKEY_USERNAME, m_username);
    json.insert(JSONKEY_PASSWORD, m_password);
    json.insert(JSONKEY_SAVE_PASSWORD, m_savePassword);
    // With the check on, the key is left out, and the reader's default of true restores it; with
    // the check off, an explicit false is sent.
    if (!m_manageRouteProgramCheck) {
        json.insert(JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK, false);
    }
    return json;
}

StartVpnMessage StartVpnMessage::fromJsonMessage(const BackendMessageFactory& factory, const QJsonObject& json)
{
    // Tests only that the keys are present, not the types of their values. The optional check key
    // is not in the list, so its absence is no error.
    for (const QString* key : {&JSONKEY_PARAMETERS, &JSONKEY_USERNAME, &JSONKEY_PASSWORD, &JSONKEY_SAVE_PASSWORD}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    const VpnBackendMessage base = VpnBackendMessage::fromJsonMessage(json);
    const QSharedPointer<ConnectionPreferences> preferences
        = factory.connectionPreferencesFromJsonMessage(json.value(JSONKEY_PARAMETERS).toObject());
    // Values of the wrong type fall back instead of throwing: a number as username gives an empty
    // string, and the text "true" as save-password gives false.
    StartVpnMessage message(base, preferences, json.value(JSONKEY_USERNAME).toString(),
                            json.value(JSONKEY_PASSWORD).toString(), json.value(JSONKEY_SAVE_PASSWORD).toBool(false));
    // Only an explicit false turns the check off: skipping it is the
    // riskier way.
    message.setManageRouteProgramCheck(json.value(JSONKEY_MANAGE_ROUTE_PROGRAM_CHECK).toBool(true));
    return message;
}
