/*
 * Carries the server lists, the stealth proxies and the login state to the front ends, and turns
 * them into JSON and back. On the sending side the factories end in the constructor that takes a
 * due date and reduces it to a flag at once. On the receiving side fromJsonMessage() ends in the
 * constructor that takes the flag itself, since the date never travels. Writer and reader share
 * the key constants, and the reader requires each key that toJsonMessage() adds to the base's, so
 * a key added on one side needs the other side changed too.
 */
#include "newconfigdownloadedmessage.h"

#include "config/backendsettings.h"
#include "model/connectionparameters.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/serversiteproperties.h"

#include <QJsonArray>

const QString NewConfigDownloadedMessage::JSONKEY_LOGINSTATUS = QStringLiteral("login-status");
const QString NewConfigDownloadedMessage::JSONKEY_LOGINSTATUS_NEXT_DUE_DATE_FORTH_COMING
    = QStringLiteral("next-due-date-forth-coming");
const QString NewConfigDownloadedMessage::JSONKEY_LOGINSTATUS_ERROR = QStringLiteral("login-status-error");

// The flag is worked out here, against this machine's current date, and then stays fixed: a
// message kept past midnight does not change its answer.
NewConfigDownloadedMessage::NewConfigDownloadedMessage(QSharedPointer<ConnectionParameters> parameters,
                                                       const ServerSiteDetailsLists& lists,
                                                       const StealthProxyInfoList& proxies, bool loginStatus,
                                                       const QDate& nextDueDate, const QString& loginErrorString)
    : VpnFrontendMessage(std::move(parameters))
    , m_lists(lists)
    , m_proxies(proxies)
    , m_loginStatus(loginStatus)
    , m_nextDueDateForthComing(isForthComing(nextDueDate))
    , m_loginErrorString(loginErrorString)
{
}

NewConfigDownloadedMessage::NewConfigDownloadedMessage(const VpnFrontendMessage& base,
                                                       const ServerSiteDetailsLists& lists,
                                                       const StealthProxyInfoList& proxies, bool loginStatus,
                                                       bool nextDueDateForthComing, const QString& loginErrorString)
    : VpnFrontendMessage(base)
    , m_lists(lists)
    , m_proxies(proxies)
    , m_loginStatus(loginStatus)
    , m_nextDueDateForthComing(nextDueDateForthComing)
    , m_loginErrorString(loginErrorString)
{
}

// The comparison is strict. Were the tolerance 10 days and today 1 March, the limit would be 11
// March: 10 March gives true, 11 March false, and a date in February true.
bool NewConfigDownloadedMessage::isForthComing(const QDate& nextDueDate)
{
    // An invalid QDate sorts before every valid one, so without this test an account with no known
    // date would count as overdue.
    if (!nextDueDate.isValid()) {
        return false;
    }
    return nextDueDate < QDate::currentDate().addDays(BackendSettings::NEXT_DUE_DATE_WARNING_DAYS_TOLERANCE);
}

NewConfigDownloadedMessage NewConfigDownloadedMessage::GetDummyNewConfigDownloadedMessage()
{
    return NewConfigDownloadedMessage(QSharedPointer<ConnectionParameters>(NullConnectionParametersFactory::create()),
                                      ServerSiteDetailsLists(), StealthProxyInfoList(), false, QDate(), QString());
}

NewConfigDownloadedMessage NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginFromSettings(
    QSharedPointer<ConnectionParameters> parameters, const ServerSiteDetailsLists& lists,
    const StealthProxyInfoList& proxies, BackendSettings& settings)
{
    // The empty error text keeps isLoginFailed() false even when the settings say logged out. The
    // due date is taken in either case; isNextDueDateForthComing() hides it from a user who is not
    // logged in.
    return NewConfigDownloadedMessage(std::move(parameters), lists, proxies, settings.isLoggedIn(),
                                      settings.getNextDueDate(), QString());
}

NewConfigDownloadedMessage NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginError(
    QSharedPointer<ConnectionParameters> parameters, const ServerSiteDetailsLists& lists,
    const StealthProxyInfoList& proxies, const QString& loginErrorString)
{
    // The invalid date makes the due-date flag false. Only a non-empty text marks the login as
    // failed; with an empty one the message reads as plainly logged out.
    return NewConfigDownloadedMessage(std::move(parameters), lists, proxies, false, QDate(), loginErrorString);
}

QJsonObject NewConfigDownloadedMessage::toJsonMessage() const
{
    QJsonObject json;
    // The base writes into the same flat object, so the keys below must differ from its own:
    // insert() replaces a value already stored under a key.
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(ServerSiteProperties::JSON_ALL_SERVERS_DETAIL, ServerSiteDetailsLists::toJson(m_lists));
    json.insert(StealthProxyInfoList::JSON_ALL_STEALTHSERVERS, m_proxies.toJson());
    json.insert(JSONKEY_LOGINSTATUS, m_loginStatus);
    // The stored flag, whatever the login status.
    json.insert(JSONKEY_LOGINSTATUS_NEXT_DUE_DATE_FORTH_COMING, m_nextDueDateForthComing);
    json.insert(JSONKEY_LOGINSTATUS_ERROR, m_loginErrorString);
    return json;
}

NewConfigDownloadedMessage NewConfigDownloadedMessage::fromJsonMessage(const QJsonObject& json,
                                                                       const FrontendMessageFactory& factory)
{
    // Only presence is tested, so a key holding null passes and takes the default of its
    // conversion below.
    for (const QString* key : {&ServerSiteProperties::JSON_ALL_SERVERS_DETAIL,
                               &StealthProxyInfoList::JSON_ALL_STEALTHSERVERS, &JSONKEY_LOGINSTATUS,
                               &JSONKEY_LOGINSTATUS_NEXT_DUE_DATE_FORTH_COMING, &JSONKEY_LOGINSTATUS_ERROR}) {
        if (!json.contains(*key)) {
            throw JsonMessageException();
        }
    }
    const ServerSiteDetailsLists lists
        = ServerSiteDetailsLists::fromJson(json.value(ServerSiteProperties::JSON_ALL_SERVERS_DETAIL).toArray());
    const StealthProxyInfoList proxies
        = StealthProxyInfoList::fromJson(json.value(StealthProxyInfoList::JSON_ALL_STEALTHSERVERS).toArray());
    const bool loginStatus = json.value(JSONKEY_LOGINSTATUS).toBool(false);
    const bool forthComing = json.value(JSONKEY_LOGINSTATUS_NEXT_DUE_DATE_FORTH_COMING).toBool(false);
    const QString error = json.value(JSONKEY_LOGINSTATUS_ERROR).toString();
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    // The bool in fifth place selects the constructor that stores the flag unchanged, so a true
    // flag sent with a false login status survives the trip.
    return NewConfigDownloadedMessage(base, lists, proxies, loginStatus, forthComing, error);
}
