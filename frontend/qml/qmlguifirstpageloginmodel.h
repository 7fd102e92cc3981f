#pragma once

#include "frontend/controllers/vpnfrontendloginmodelinterface.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class VpnFrontendLoginController;

// What the first-page login screens (both themes) bind to: the account
// login the back end needs to download the configuration. The twin of
// QmlGuiLoginModel without the remember check box: a login made here is
// always remembered. Cancel (after the screen's confirmation) leaves as the
// signal cancel.
//
// Setters store and then notify, also when the value did not change.
class QmlGuiFirstPageLoginModel : public QObject, public VpnFrontendLoginModelInterface
{
    Q_OBJECT
    Q_PROPERTY(bool authFail READ isAuthFail NOTIFY authFailedChanged)
    Q_PROPERTY(QString username READ getUsername WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ getPassword WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString forgotPasswordLink READ getForgotPasswordUrl NOTIFY forgotPasswordLinkChanged)
    Q_PROPERTY(bool focusUserName READ isFocusUserName NOTIFY focusUserNameChanged)
    Q_PROPERTY(QString abortString READ getAbortString NOTIFY abortStringChanged)
    Q_PROPERTY(bool showIndicator READ isShowIndicator NOTIFY showIndicatorChanged)

public:
    // The account page address goes to the controller, which keeps it.
    QmlGuiFirstPageLoginModel(const QString& accountPageUrl, QObject* parent = nullptr);
    ~QmlGuiFirstPageLoginModel() override;

    QSharedPointer<VpnFrontendLoginController> getController() const { return m_controller; }

    bool isAuthFail() const { return m_authFail; }
    bool isFocusUserName() const { return m_focusUserName; }
    QString getAbortString() const { return m_abortString; }
    bool isShowIndicator() const { return m_showIndicator; }
    void setAbortString(const QString& text);

    // The login view.
    void hideAuthFailed() override;
    void showAuthFailed() override;
    void setFocusUserName() override;
    void setUsername(QString username) override;
    void setPassword(QString password) override;
    void clearUsername() override;
    void clearPassword() override;
    // There is no check box: does nothing.
    void setRememberCredentials(bool remember) override;
    void setTextForgotPassLink(QString text) override;
    QString getForgotPasswordUrl() override;
    QString getUsername() override;
    QString getPassword() override;
    // Always true.
    bool isRememberCredentials() override;
    // The password is cleared once sent, so it does not stay readable in
    // the model or the screen's field.
    void emitLogin(QString username, QString password, bool remember) override;
    void setShowIndicator(bool show) override;

    // Login with the fields as stored, the user name untrimmed, remembered.
    Q_INVOKABLE void emitLogin();
    Q_INVOKABLE void emitAbort();

signals:
    void authFailedChanged();
    void usernameChanged();
    void passwordChanged();
    void forgotPasswordLinkChanged();
    void login(QString username, QString password, bool savePasswordInSettings);
    void focusUserNameChanged();
    void abortStringChanged();
    void cancel();
    void showIndicatorChanged();

private:
    QSharedPointer<VpnFrontendLoginController> m_controller;
    QString m_accountPageUrl;
    bool m_authFail = false;
    bool m_focusUserName = false;
    QString m_username;
    QString m_password;
    QString m_forgotPasswordLink;
    QString m_abortString;
    bool m_showIndicator = false;
};
