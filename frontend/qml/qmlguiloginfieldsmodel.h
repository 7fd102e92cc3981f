#pragma once

#include "frontend/controllers/vpnfrontendloginmodelinterface.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

class VpnFrontendLoginController;

// The fields and signals both login screens bind to: user name, password,
// the failure mark, the forgot-password link, the busy indicator and the
// abort button's text. QmlGuiLoginModel and QmlGuiFirstPageLoginModel add
// what tells them apart (the remember check box, the leaving signal).
//
// Setters store and then notify, also when the value did not change.
class QmlGuiLoginFieldsModel : public QObject, public VpnFrontendLoginModelInterface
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
    ~QmlGuiLoginFieldsModel() override;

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
    void setTextForgotPassLink(QString text) override;
    QString getForgotPasswordUrl() override;
    QString getUsername() override;
    QString getPassword() override;
    // The password is cleared once sent, so it does not stay readable in
    // the model or the screen's field.
    void emitLogin(QString username, QString password, bool remember) override;
    void setShowIndicator(bool show) override;

    // Login with the fields as stored, the user name untrimmed.
    Q_INVOKABLE void emitLogin();

signals:
    void authFailedChanged();
    void usernameChanged();
    void passwordChanged();
    void forgotPasswordLinkChanged();
    void login(QString username, QString password, bool savePasswordInSettings);
    void focusUserNameChanged();
    void abortStringChanged();
    void showIndicatorChanged();

protected:
    // The account page address goes to the controller, which keeps it.
    QmlGuiLoginFieldsModel(const QString& accountPageUrl, const QString& abortString, QObject* parent);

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
