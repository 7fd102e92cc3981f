#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSharedPointer>
#include <QString>

class ConnectionParameters;
class OsAbstraction;
class PushedOptions;
class VpnFrontend;
class VpnInterface;

// The application's own vpnc script. openconnect does not configure the
// computer: it sends the script's variables over its command connection
// and asks for the script to run, and this class sets the interface
// address, the routes and the protected host route through the platform
// layer. Built for one run, on the event loop's thread, inside the
// handling of the message that asked for it.
//
// The variables come from a root process over a local connection and
// become arguments of privileged steps, so every address, netmask and
// device name it uses must be well formed; otherwise the run fails.
class VpncScript
{
public:
    // Copies and checks the environment; throws std::invalid_argument with
    // "VpncScript::constructor" when a check fails.
    VpncScript(VpnFrontend& frontend, QSharedPointer<ConnectionParameters> parameters, const PushedOptions& options);

    bool execute(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface);

    bool onPreInit();
    bool onConnect(OsAbstraction& os, VpnInterface& vpnInterface);
    bool onReconnecting(OsAbstraction& os);
    bool onReconnect();
    bool onDisconnect(OsAbstraction& os, VpnInterface& vpnInterface);

private:
    QString variable(const QString& name) const { return m_environment.value(name); }
    bool has(const QString& name) const { return m_environment.contains(name); }
    // TUNIDX when present, otherwise TUNDEV.
    QString device() const;
    void check() const;
    void checkWellFormed(const QStringList& names) const;
    void checkDevice() const;

    VpnFrontend& m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters;
    QHash<QString, QString> m_environment;
};

// Runs the script over the options' environment; false when the variables
// do not pass the checks or the reason is unknown, after telling the front
// end.
bool runVpncScript(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                   QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend, PushedOptions& options);
