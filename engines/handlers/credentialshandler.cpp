/*
 * Decides, each time the tunnel program asks for a password, whether to reply at once through the
 * controller or to pass the question to the front end. The checks run in a fixed order: an
 * interface without account credentials, an earlier failure, the stored login, the held pair, and
 * last the user. The held pair is the state shared between requests; once it is sent, only the
 * stored login can fill it again.
 */
#include "engines/handlers/credentialshandler.h"

#include "config/backendsettings.h"
#include "engines/openvpn/abstractmanagementsocket.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnfrontend.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

CredentialsHandler::CredentialsHandler(VpnFrontend& frontend, QSharedPointer<VpnInterface> vpnInterface,
                                       AbstractManagementSocket& controller, LifeCycleClient& lifeCycleClient,
                                       QSharedPointer<ConnectionParameters> parameters, Credentials credentials)
    : m_frontend(frontend)
    , m_interface(std::move(vpnInterface))
    , m_controller(controller)
    , m_lifeCycleClient(lifeCycleClient)
    , m_parameters(std::move(parameters))
    , m_credentials(std::move(credentials))
{
}

void CredentialsHandler::forgetCredentials()
{
    m_credentials = Credentials(QString(), QString());
}

void CredentialsHandler::askFrontend(const BackendSettings& settings, int failedAttempts)
{
    qDebug() << "Asking the user for the VPN credentials, failed attempts:" << failedAttempts;
    m_frontend.vpnPasswordRequest(PasswordRequestMessage(m_parameters, failedAttempts, settings.getUsername(),
                                                         settings.getPassword(), settings.remembersCredentials(),
                                                         PasswordRequestMessage::REQUEST_TYPE_VPN_CREDENTIALS));
}

void CredentialsHandler::onPassword(int failedAttempts)
{
    const BackendSettings settings;
    // Emptying the held pair first makes the reply carry two empty strings, even when the
    // constructor was given a user name and password.
    if (!m_interface->areCredentialsNeeded()) {
        forgetCredentials();
        m_controller.sendUsernamePassword(m_credentials.getUsername(), m_credentials.getPassword());
        return;
    }
    // Stands before the stored and held pairs so that a refused login is not simply repeated: with
    // failedAttempts at 1 the user is asked even when automatic login is on.
    if (failedAttempts > 0) {
        askFrontend(settings, failedAttempts);
        return;
    }
    if (settings.autoLoginOnConnect() && settings.remembersCredentials()) {
        m_credentials = Credentials(settings.getUsername(), settings.getPassword());
    }
    // Both parts must be filled: a user name with an empty password goes to the front end instead.
    if (!m_credentials.getUsername().isEmpty() && !m_credentials.getPassword().isEmpty()) {
        m_controller.sendUsernamePassword(m_credentials.getUsername(), m_credentials.getPassword());
        forgetCredentials();
        return;
    }
    askFrontend(settings, failedAttempts);
}
