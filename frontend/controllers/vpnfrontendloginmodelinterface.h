#pragma once

#include <QString>

// The login view as its controller sees it: both login models implement it.
// Objects are never deleted through it, so it declares no destructor.
class VpnFrontendLoginModelInterface
{
public:
    virtual void hideAuthFailed() = 0;
    virtual void showAuthFailed() = 0;
    virtual void setFocusUserName() = 0;
    virtual void setUsername(QString username) = 0;
    virtual void setPassword(QString password) = 0;
    virtual void clearUsername() = 0;
    virtual void clearPassword() = 0;
    virtual void setRememberCredentials(bool remember) = 0;
    // Rich text of the forgot-password link.
    virtual void setTextForgotPassLink(QString text) = 0;
    virtual QString getForgotPasswordUrl() = 0;
    // Trimmed at both ends.
    virtual QString getUsername() = 0;
    virtual QString getPassword() = 0;
    virtual bool isRememberCredentials() = 0;
    // Sends a login with these values to whoever listens to the view.
    virtual void emitLogin(QString username, QString password, bool remember) = 0;
    virtual void setShowIndicator(bool show) = 0;

protected:
    // Not deletable through this interface.
    ~VpnFrontendLoginModelInterface() = default;
};
