#include "qmlguifirstpageloginmodel.h"

#include "frontend/controllers/vpnfrontendlogincontroller.h"

QmlGuiFirstPageLoginModel::QmlGuiFirstPageLoginModel(const QString& accountPageUrl, QObject* parent)
    : QObject(parent)
    , m_controller(QSharedPointer<VpnFrontendLoginController>::create(accountPageUrl, this))
    , m_accountPageUrl(accountPageUrl)
{
    setAbortString(QStringLiteral("Cancel"));
    m_controller->hideAuthFailed();
}

QmlGuiFirstPageLoginModel::~QmlGuiFirstPageLoginModel() = default;

void QmlGuiFirstPageLoginModel::setAbortString(const QString& text)
{
    m_abortString = text;
    emit abortStringChanged();
}

void QmlGuiFirstPageLoginModel::hideAuthFailed()
{
    m_authFail = false;
    emit authFailedChanged();
}

void QmlGuiFirstPageLoginModel::showAuthFailed()
{
    m_authFail = true;
    emit authFailedChanged();
}

void QmlGuiFirstPageLoginModel::setFocusUserName()
{
    m_focusUserName = true;
    emit focusUserNameChanged();
}

void QmlGuiFirstPageLoginModel::setUsername(QString username)
{
    m_username = username;
    emit usernameChanged();
}

void QmlGuiFirstPageLoginModel::setPassword(QString password)
{
    m_password = password;
    emit passwordChanged();
}

void QmlGuiFirstPageLoginModel::clearUsername()
{
    m_username.clear();
    emit usernameChanged();
}

void QmlGuiFirstPageLoginModel::clearPassword()
{
    m_password.clear();
    emit passwordChanged();
}

void QmlGuiFirstPageLoginModel::setRememberCredentials(bool)
{
}

void QmlGuiFirstPageLoginModel::setTextForgotPassLink(QString text)
{
    m_forgotPasswordLink = text;
    emit forgotPasswordLinkChanged();
}

QString QmlGuiFirstPageLoginModel::getForgotPasswordUrl()
{
    return m_forgotPasswordLink;
}

QString QmlGuiFirstPageLoginModel::getUsername()
{
    return m_username.trimmed();
}

QString QmlGuiFirstPageLoginModel::getPassword()
{
    return m_password;
}

bool QmlGuiFirstPageLoginModel::isRememberCredentials()
{
    return true;
}

void QmlGuiFirstPageLoginModel::emitLogin(QString username, QString password, bool remember)
{
    setShowIndicator(true);
    emit login(username, password, remember);
    clearPassword();
}

void QmlGuiFirstPageLoginModel::setShowIndicator(bool show)
{
    m_showIndicator = show;
    emit showIndicatorChanged();
}

void QmlGuiFirstPageLoginModel::emitLogin()
{
    emitLogin(m_username, m_password, true);
}

void QmlGuiFirstPageLoginModel::emitAbort()
{
    emit cancel();
}
