#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>

class ConnectionPreferences;
class GuiSettings;
class OsAbstraction;
class VpnBackend;
class VpnStartupResult;
class QWidget;

// The front end's one way to ask the back end for a connection, and its one
// handler of a start the back end reports as worth another try: it explains
// the problem in warning boxes, lets the user fix what can be fixed from
// there, and asks again when nothing stands in the way. Each caller makes
// one for a single request or result and drops it.
class GuiVpnStartup : public QObject
{
    Q_OBJECT

public:
    // Nothing is owned; all three must outlive the object.
    GuiVpnStartup(VpnBackend& backend, GuiSettings& settings, OsAbstraction& os);
    ~GuiVpnStartup() override = default;

    // Re-reads the site's pinned address, pin switch and favourite from the
    // settings, then sends the request. The outcome comes back later as
    // progress and one start-up result. Null preferences send nothing.
    void startVPN(QSharedPointer<ConnectionPreferences> preferences, QString user, QString password, bool save);

    // True when the connection runs or was requested again; false when it
    // stopped (nothing sent). Only the first problem of a result is shown.
    bool onVpnStartupResult(QWidget* parent, const VpnStartupResult& result, QString user, QString password,
                            bool save);

    // True when the user wants to connect anyway.
    bool warningRoutingTableManageProgrammExecution(QWidget* parent);
    void warningTAPDriverProblemDetected(QWidget* parent);
    void warningWireGuardProblemDetected(QWidget* parent);
    // True when the user agreed to reinstall.
    bool warningWireGuardProblemDetectedAndProposeReinstallation(QWidget* parent);
    void warningMacAccessibilityFailed(QWidget* parent);
    void warningMacFirewallAlreadyActive(QWidget* parent);

    static const QUrl WIREGUARD_INSTALLATION_PAGE;

private:
    void send(QSharedPointer<ConnectionPreferences> preferences, const QString& user, const QString& password,
              bool save, bool manageRouteProgramCheck);

    VpnBackend& m_backend;
    GuiSettings& m_settings;
    OsAbstraction& m_os;
};
