/*
 * Connects login requests and button presses to a login view known only by its interface.
 * configure prepares the fields and the link, authFailed switches the banner after an attempt, and
 * on_login_clicked reads the fields back and passes them on. The link is built by taking the help
 * document's address from the settings, encoding it and putting it into a rich-text template.
 */
#include "vpnfrontendlogincontroller.h"

#include "frontend/controllers/vpnfrontendloginmodelinterface.h"
#include "model/guisettings.h"

#include <QUrl>

// This text must match the href inside forgotPasswordLinkText exactly; otherwise the replacement
// finds nothing and the link keeps the placeholder as its target.
const QString VpnFrontendLoginController::FORGOT_PASSWORD_URL = QStringLiteral("FORGOT_PASSWORD_URL");
const QString VpnFrontendLoginController::FORGOT_PASSWORD_DOCUMENT = QStringLiteral("offline_warning.html");
const QString VpnFrontendLoginController::forgotPasswordLinkText =
    QStringLiteral("<html><head/><body><p><a href=\"FORGOT_PASSWORD_URL\"><span style=\" text-decoration: "
                   "underline; color:#ffffff;\">Forgot Password</span></a></p></body></html>");

VpnFrontendLoginController::VpnFrontendLoginController(const QString& changePasswordUrl,
                                                       VpnFrontendLoginModelInterface* view)
    : m_view(view)
    , m_changePasswordUrl(changePasswordUrl)
{
}

void VpnFrontendLoginController::configure(const QString& username, const QString& password,
                                           bool rememberCredentials)
{
    // Rebuilt on every request, so the link follows a moved application.
    setForgotPasswordLink(getForgotPasswordUrl());
    if (rememberCredentials) {
        m_view->setUsername(username);
        m_view->setPassword(password);
    } else {
        m_view->clearUsername();
        m_view->clearPassword();
    }
    m_view->setRememberCredentials(rememberCredentials);
}

// Inserts the address as it is, so a caller with its own address has to pass it through encodedUrl
// first. The template is copied and stays reusable.
void VpnFrontendLoginController::setForgotPasswordLink(QString address)
{
    QString text = forgotPasswordLinkText;
    text.replace(FORGOT_PASSWORD_URL, address);
    m_view->setTextForgotPassLink(text);
}

QString VpnFrontendLoginController::getForgotPasswordUrl()
{
    const GuiSettings settings;
    return encodedUrl(settings.getDocUrl(FORGOT_PASSWORD_DOCUMENT));
}

// For example, a space in the path becomes %20 and a double quote %22.
QString VpnFrontendLoginController::encodedUrl(const QString& address)
{
    // Fully encoded, the address cannot end the attribute it is put into.
    return QString::fromUtf8(QUrl(address, QUrl::TolerantMode).toEncoded(QUrl::FullyEncoded));
}

void VpnFrontendLoginController::hideAuthFailed()
{
    m_view->hideAuthFailed();
}

void VpnFrontendLoginController::authFailed(bool failed)
{
    if (failed) {
        m_view->showAuthFailed();
    } else {
        m_view->hideAuthFailed();
    }
}

void VpnFrontendLoginController::setFocusUserName()
{
    m_view->setFocusUserName();
}

void VpnFrontendLoginController::focusUsername()
{
    m_view->setFocusUserName();
}

void VpnFrontendLoginController::on_login_clicked()
{
    // The three values are copied before emitLogin, so a listener that clears the fields does not
    // change what is sent. Empty fields are passed on unchecked.
    const QString username = m_view->getUsername();
    const QString password = m_view->getPassword();
    const bool remember = m_view->isRememberCredentials();
    m_view->emitLogin(username, password, remember);
}
