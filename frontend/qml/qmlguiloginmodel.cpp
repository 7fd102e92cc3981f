#include "qmlguiloginmodel.h"

#include "frontend/controllers/vpnfrontendlogincontroller.h"

QmlGuiLoginModel::QmlGuiLoginModel(const QString& accountPageUrl, QObject* parent)
    : QObject(parent)
    , m_controller(QSharedPointer<VpnFrontendLoginController>::create(accountPageUrl, this))
    , m_accountPageUrl(accountPageUrl)
{
    setAbortString(QStringLiteral("Abort"));
    m_controller->hideAuthFailed();
}

QmlGuiLoginModel::~QmlGuiLoginModel() = default;

void QmlGuiLoginModel::setAbortString(const QString& text)
{
    m_abortString = text;
    emit abortStringChanged();
}

void QmlGuiLoginModel::hideAuthFailed()
{
    m_authFail = false;
    emit authFailedChanged();
}

void QmlGuiLoginModel::showAuthFailed()
{
    m_authFail = true;
    emit authFailedChanged();
}

void QmlGuiLoginModel::setFocusUserName()
{
    m_focusUserName = true;
    emit focusUserNameChanged();
}

void QmlGuiLoginModel::setUsername(QString username)
{
    m_username = username;
    emit usernameChanged();
}

void QmlGuiLoginModel::setPassword(QString password)
{
    m_password = password;
    emit passwordChanged();
}

void QmlGuiLoginModel::clearUsername()
{
    m_username.clear();
    emit usernameChanged();
}

void QmlGuiLoginModel::clearPassword()
{
    m_password.clear();
    emit passwordChanged();
}

void QmlGuiLoginModel::setRememberCredentials(bool remember)
{
    m_rememberCredentials = remember;
    emit rememberCredentialsChanged();
}

void QmlGuiLoginModel::setTextForgotPassLink(QString text)
{
    m_forgotPasswordLink = text;
    emit forgotPasswordLinkChanged();
}

QString QmlGuiLoginModel::getForgotPasswordUrl()
{
    return m_forgotPasswordLink;
}

QString QmlGuiLoginModel::getUsername()
{
    return m_username.trimmed();
}

QString QmlGuiLoginModel::getPassword()
{
    return m_password;
}

bool QmlGuiLoginModel::isRememberCredentials()
{
    return m_rememberCredentials;
}

void QmlGuiLoginModel::emitLogin(QString username, QString password, bool remember)
{
    setShowIndicator(true);
    emit login(username, password, remember);
    clearPassword();
}

void QmlGuiLoginModel::setShowIndicator(bool show)
{
    m_showIndicator = show;
    emit showIndicatorChanged();
}

void QmlGuiLoginModel::emitLogin()
{
    emitLogin(m_username, m_password, m_rememberCredentials);
}

void QmlGuiLoginModel::emitAbort()
{
    emit abort();
}
