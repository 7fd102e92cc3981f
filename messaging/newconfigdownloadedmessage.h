#pragma once

#include "messaging/vpnfrontendmessage.h"
#include "model/serversitedetailslists.h"
#include "model/stealthproxyinfolist.h"

#include <QDate>
#include <QString>

class BackendSettings;

// The server list or the account's login state changed: the whole list of
// sites as the front end sees them, the stealth proxies, whether the user is
// logged in, whether the account's due date is close, and the text of a
// failed login.
class NewConfigDownloadedMessage : public VpnFrontendMessage
{
public:
    // New id. The forth-coming flag is computed from the due date, which is
    // not kept; an invalid date gives false.
    NewConfigDownloadedMessage(QSharedPointer<ConnectionParameters> parameters, const ServerSiteDetailsLists& lists,
                               const StealthProxyInfoList& proxies, bool loginStatus, const QDate& nextDueDate,
                               const QString& loginErrorString);
    // Every value as given; the reader builds with this one.
    NewConfigDownloadedMessage(const VpnFrontendMessage& base, const ServerSiteDetailsLists& lists,
                               const StealthProxyInfoList& proxies, bool loginStatus, bool nextDueDateForthComing,
                               const QString& loginErrorString);

    // The null parameters, nothing in the lists, logged out, no date, no error.
    static NewConfigDownloadedMessage GetDummyNewConfigDownloadedMessage();
    static NewConfigDownloadedMessage GetNewConfigDownloadedMessage_withLoginFromSettings(
        QSharedPointer<ConnectionParameters> parameters, const ServerSiteDetailsLists& lists,
        const StealthProxyInfoList& proxies, BackendSettings& settings);
    static NewConfigDownloadedMessage GetNewConfigDownloadedMessage_withLoginError(
        QSharedPointer<ConnectionParameters> parameters, const ServerSiteDetailsLists& lists,
        const StealthProxyInfoList& proxies, const QString& loginErrorString);

    ServerSiteDetailsLists getServerSiteDetailsLists() const { return m_lists; }
    StealthProxyInfoList getStealthProxyInfoList() const { return m_proxies; }
    bool isStatus() const { return m_loginStatus; }
    // True whenever there is an error text, whatever the login status.
    bool isLoginFailed() const { return !m_loginErrorString.isEmpty(); }
    const QString& getLoginErrorString() const { return m_loginErrorString; }
    // Only a logged-in user is warned.
    bool isNextDueDateForthComing() const { return m_loginStatus && m_nextDueDateForthComing; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id. A value of
    // the wrong kind reads as an empty list, false or an empty text.
    static NewConfigDownloadedMessage fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    // True while the date lies less than the warning tolerance ahead, or
    // has passed.
    static bool isForthComing(const QDate& nextDueDate);

    static const QString JSONKEY_LOGINSTATUS;
    static const QString JSONKEY_LOGINSTATUS_NEXT_DUE_DATE_FORTH_COMING;
    static const QString JSONKEY_LOGINSTATUS_ERROR;

private:
    ServerSiteDetailsLists m_lists;
    StealthProxyInfoList m_proxies;
    bool m_loginStatus;
    bool m_nextDueDateForthComing;
    QString m_loginErrorString;
};
