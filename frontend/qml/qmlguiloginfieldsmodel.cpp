/*
 * Keeps the fields of a login attempt and sends them off as a signal. The setters fill user name
 * and password; the emitLogin without arguments passes the stored values to the one with three,
 * which shows the busy indicator, emits login and empties the password. The failure mark, the
 * focus flag and the link are only stored here for the screen to read.
 */
#include "qmlguiloginfieldsmodel.h"

#include "frontend/controllers/vpnfrontendlogincontroller.h"

// m_controller is declared first, so the controller is created before the text and flag members
// exist; a call from its constructor into the setters would come too early.
QmlGuiLoginFieldsModel::QmlGuiLoginFieldsModel(const QString& accountPageUrl, const QString& abortString,
                                               QObject* parent)
    : QObject(parent)
    , m_controller(QSharedPointer<VpnFrontendLoginController>::create(accountPageUrl, this))
    , m_accountPageUrl(accountPageUrl)
{
    setAbortString(abortString);
    m_controller->hideAuthFailed();
}

QmlGuiLoginFieldsModel::~QmlGuiLoginFieldsModel() = default;

void QmlGuiLoginFieldsModel::setAbortString(const QString& text)
{
    m_abortString = text;
    emit abortStringChanged();
}

void QmlGuiLoginFieldsModel::hideAuthFailed()
{
    m_authFail = false;
    emit authFailedChanged();
}

void QmlGuiLoginFieldsModel::showAuthFailed()
{
    m_authFail = true;
    emit authFailedChanged();
}

void QmlGuiLoginFieldsModel::setFocusUserName()
{
    m_focusUserName = true;
    emit focusUserNameChanged();
}

void QmlGuiLoginFieldsModel::setUsername(QString username)
{
    m_username = username;
    emit usernameChanged();
}

void QmlGuiLoginFieldsModel::setPassword(QString password)
{
    m_password = password;
    emit passwordChanged();
}

void QmlGuiLoginFieldsModel::clearUsername()
{
    m_username.clear();
    emit usernameChanged();
}

void QmlGuiLoginFieldsModel::clearPassword()
{
    m_password.clear();
    emit passwordChanged();
}

void QmlGuiLoginFieldsModel::setTextForgotPassLink(QString text)
{
    m_forgotPasswordLink = text;
    emit forgotPasswordLinkChanged();
}

QString QmlGuiLoginFieldsModel::getForgotPasswordUrl()
{
    return m_forgotPasswordLink;
}

QString QmlGuiLoginFieldsModel::getUsername()
{
    return m_username.trimmed();
}

QString QmlGuiLoginFieldsModel::getPassword()
{
    return m_password;
}

void QmlGuiLoginFieldsModel::emitLogin(QString username, QString password, bool remember)
{
    // The indicator goes first because directly connected slots run inside the emit. The arguments
    // are copies, so clearing the stored password afterwards leaves them intact.
    setShowIndicator(true);
    emit login(username, password, remember);
    clearPassword();
}

void QmlGuiLoginFieldsModel::setShowIndicator(bool show)
{
    m_showIndicator = show;
    emit showIndicatorChanged();
}

void QmlGuiLoginFieldsModel::emitLogin()
{
    emitLogin(m_username, m_password, isRememberCredentials());
}
