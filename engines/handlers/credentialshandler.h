#pragma once

#include "backend/credentials.h"
#include "engines/openvpn/nullhandler.h"

#include <QObject>
#include <QSharedPointer>

class AbstractManagementSocket;
class BackendSettings;
class ConnectionParameters;
class LifeCycleClient;
class VpnFrontend;
class VpnInterface;

// Answers the tunnel program's request for user name and password. The
// first request of a connection gets the credentials of the start request,
// or the stored ones when the user lets the application log in by itself;
// without any, and after every failed check, the front end is asked, and
// its answer goes to the tunnel's controller through the back end. An
// interface that needs no account credentials (a user WireGuard
// configuration) is answered with empty ones at once.
//
// Held credentials are forgotten as soon as they were sent.
class CredentialsHandler : public QObject, public NullHandler
{
    Q_OBJECT

public:
    // The version-check client is held, not used.
    CredentialsHandler(VpnFrontend& frontend, QSharedPointer<VpnInterface> vpnInterface,
                       AbstractManagementSocket& controller, LifeCycleClient& lifeCycleClient,
                       QSharedPointer<ConnectionParameters> parameters, Credentials credentials);

    void onPassword(int failedAttempts) override;

private:
    void askFrontend(const BackendSettings& settings, int failedAttempts);
    void forgetCredentials();

    VpnFrontend& m_frontend;
    QSharedPointer<VpnInterface> m_interface;
    AbstractManagementSocket& m_controller;
    LifeCycleClient& m_lifeCycleClient;
    QSharedPointer<ConnectionParameters> m_parameters;
    Credentials m_credentials;
};
