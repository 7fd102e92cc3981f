#pragma once

#include <QString>

class VpnFrontendLoginModelInterface;

// The logic of both login screens: fills or clears the credential fields
// when the back end asks for credentials, shows the failure banner, builds
// the forgot-password link and hands a login to the view. Keeps no state of
// its own; every value shown lives in the view.
class VpnFrontendLoginController
{
public:
    // The address of the account's change-password page is kept but not
    // used: the forgot-password link opens the local help document.
    VpnFrontendLoginController(const QString& changePasswordUrl, VpnFrontendLoginModelInterface* view);

    void configure(const QString& username, const QString& password, bool rememberCredentials);
    void setForgotPasswordLink(QString address);
    // The help document "offline_warning.html" beside the program, fully
    // percent-encoded.
    QString getForgotPasswordUrl();
    // A local address as the link carries it: parsed tolerantly, then
    // percent-encoded in full.
    static QString encodedUrl(const QString& address);
    void hideAuthFailed();
    void authFailed(bool failed);
    void setFocusUserName();
    void focusUsername();
    void on_login_clicked();

    QString getChangePasswordUrl() const { return m_changePasswordUrl; }

    // Rich text of the link; FORGOT_PASSWORD_URL stands for the address.
    static const QString forgotPasswordLinkText;
    static const QString FORGOT_PASSWORD_URL;
    static const QString FORGOT_PASSWORD_DOCUMENT;

private:
    VpnFrontendLoginModelInterface* m_view;
    QString m_changePasswordUrl;
};
