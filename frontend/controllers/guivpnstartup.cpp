/*
 * Turns a start request into a StartVpnMessage for the back end, and a failed start into warning
 * boxes and possibly a second request. Both paths end in send(), which brings the server site up
 * to date before it builds the message. onVpnStartupResult() tests the problems of a result in a
 * fixed order and stops at the first one the user cannot or will not get past. Nothing is
 * remembered between calls, so user, password and save flag must be handed in again with the
 * result.
 */
#include "guivpnstartup.h"

#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "frontend/widgets/servicelink.h"
#include "messaging/startvpnmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnstartupresult.h"
#include "model/connectionparameters.h"
#include "model/connectionpreferences.h"
#include "model/guisettings.h"
#include "platform/macos/osabstraction.h"

#include <QDebug>
#include <QMessageBox>

// Used both for the text of the warning box and for the page that is opened, so the two cannot
// differ.
const QUrl GuiVpnStartup::WIREGUARD_INSTALLATION_PAGE(QStringLiteral("https://www.wireguard.com/install/"));

namespace {

// A box of the factory that no back-end message stands behind: nothing may
// close it but the user, and closing it from its frame answers nothing.
QSharedPointer<QMessageBox> criticalBox(QWidget* parent, QMessageBox::StandardButtons buttons)
{
    NullEventMessageCloser closer;
    // The texts go in empty and no default button is named; each caller sets its own text on the
    // returned box before it calls exec().
    return MessageBoxFactory::getInstance()->getMessageBox(parent, QString(), buttons, MessageBoxFactory::CRITICAL,
                                                           QString(), QString(), QMessageBox::NoButton, 0, &closer);
}

} // namespace

// The QObject gets no parent, so no other object deletes it: whoever creates it also ends its
// life.
GuiVpnStartup::GuiVpnStartup(VpnBackend& backend, GuiSettings& settings, OsAbstraction& os)
    : QObject(nullptr)
    , m_backend(backend)
    , m_settings(settings)
    , m_os(os)
{
}

void GuiVpnStartup::startVPN(QSharedPointer<ConnectionPreferences> preferences, QString user, QString password,
                             bool save)
{
    // A first request always asks for the check of the routing-table program; only a retry from
    // onVpnStartupResult() can turn it off.
    send(preferences, user, password, save, true);
}

void GuiVpnStartup::send(QSharedPointer<ConnectionPreferences> preferences, const QString& user,
                         const QString& password, bool save, bool manageRouteProgramCheck)
{
    // The back end reads the preferences at once.
    if (!preferences) {
        qWarning() << "GuiVpnStartup: no connection preferences, nothing sent";
        return;
    }
    // Has to come before the message is built, so that the request goes out with the refreshed
    // site. It works on the object the caller shares, not on a copy.
    preferences->refreshServerSite(m_settings);
    StartVpnMessage message(preferences, user, password, save);
    message.setManageRouteProgramCheck(manageRouteProgramCheck);
    m_backend.startVPN(message);
}

// Problems the user can get past let the tests go on, the others return false at once. One result
// can therefore bring up several boxes: with the routing-table and the TUN/TAP flag both set, Yes
// in the first box leads to the driver box, and the method still ends with false.
bool GuiVpnStartup::onVpnStartupResult(QWidget* parent, const VpnStartupResult& result, QString user,
                                       QString password, bool save)
{
    switch (result.getType()) {
    case VpnStartupResult::ResultType::Aborted:
        return false;
    case VpnStartupResult::ResultType::Running:
        return true;
    // The only type that reaches the problem tests below; the others are answered here and send
    // nothing.
    case VpnStartupResult::ResultType::TryAgain:
        break;
    default:
        qDebug() << "Warning: unknown VpnStartupResult Type";
        return false;
    }

    // May be null, so it is tested before each use.
    QSharedPointer<ConnectionParameters> parameters = result.getConnectionParameters();
    bool manageRouteProgramCheck = true;
    if (result.isRoutingTableManagerProgramCheckFailed()) {
        if (!warningRoutingTableManageProgrammExecution(parent))
            return false;
        // This local flag is what send() receives at the end; it stays true for a retry after any
        // other problem.
        manageRouteProgramCheck = false;
        if (parameters)
            parameters = parameters->withManageRouteProgramCheck(false);
    }
    if (result.isTunTapProblemDetected()) {
        warningTAPDriverProblemDetected(parent);
        // The driver can only be reinstalled from Settings, so a retry from here would start under
        // the same conditions.
        return false;
    }
    if (result.isWireGuardProblemDetected()) {
        // Without a way to reinstall from the program, the user is offered the download page and
        // has to start again later.
        if (!m_os.canReinstallWireGuard()) {
            warningWireGuardProblemDetected(parent);
            return false;
        }
        if (!warningWireGuardProblemDetectedAndProposeReinstallation(parent))
            return false;
    }
    if (result.isMacAccessibilityFailed()) {
        warningMacAccessibilityFailed(parent);
        // Ends the attempt even if the user just opened the system settings, because the
        // permission has yet to be granted there.
        return false;
    }
    if (result.isMacFirewallAlreadyActive()) {
        warningMacFirewallAlreadyActive(parent);
        return false;
    }

    // Again as the failed attempt was asked: the back end stored that
    // attempt's preferences before it started, and its parameters name the
    // server site. Without a site (no attempt known) the stored preferences
    // go as they are. The user's answer about the routing-table program
    // travels with this request only; it never reaches the stored
    // preferences.
    QSharedPointer<ConnectionPreferences> preferences;
    // Null parameters are replaced by a default-made site, so the one test of the id below covers
    // both cases.
    HalvorenServerSite site = parameters ? parameters->getServerSite() : HalvorenServerSite();
    if (site.getId().isEmpty()) {
        preferences = ConnectionPreferences::createConnectionPreferencesFromSettings(m_settings);
    } else {
        // Everything but the server comes from the settings; passing the site keeps the retry on
        // the server that was tried.
        preferences = ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(
            m_settings, site.toServerSiteDetails());
    }
    send(preferences, user, password, save, manageRouteProgramCheck);
    return true;
}

bool GuiVpnStartup::warningRoutingTableManageProgrammExecution(QWidget* parent)
{
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        parent,
        QStringLiteral("Problem detected: the program ") + m_os.getRoutingTableManagerProgrammName()
            + QStringLiteral(" failed a simple test. Do you want to try to connect anyway?"),
        QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::WARNING,
        QStringLiteral("The connection could not start properly and/or leaks are possible."),
        QStringLiteral("Network configuration problem detected"), QMessageBox::No, 0, &closer);
    // No is the default button, and any answer other than Yes counts as a refusal.
    return answer == QMessageBox::Yes;
}

void GuiVpnStartup::warningTAPDriverProblemDetected(QWidget* parent)
{
    QSharedPointer<QMessageBox> box = criticalBox(parent, QMessageBox::Ok);
    box->setText(QStringLiteral("A driver problem was detected."));
    box->setInformativeText(QStringLiteral(
        "A problem with the TUN/TAP driver was detected.\nIt is recommended to reinstall the driver from "
        "Settings.\n\nAlternatively, from Settings it is possible to disable this check.\n\nWarning: Some virus "
        "protection software is known to\ninterfere with driver installation.\nIf the problem persists please "
        "configure\nyour AV software accordingly.\n"));
    box->exec();
}

void GuiVpnStartup::warningWireGuardProblemDetected(QWidget* parent)
{
    const QString page = WIREGUARD_INSTALLATION_PAGE.toString();
    // noquote() stops QDebug from putting quotation marks around the string, so the address stands
    // bare in the log.
    qDebug().noquote() << QStringLiteral("WireGuard is not installed. Please install from ") + page
                              + QStringLiteral("\n");
    QSharedPointer<QMessageBox> box = criticalBox(parent, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box->setText(QStringLiteral("WireGuard is not installed\nPlease install from ") + page
                 + QStringLiteral("\nClick Yes to open url"));
    if (box->exec() == QMessageBox::Yes)
        ServiceLink::open(WIREGUARD_INSTALLATION_PAGE);
}

bool GuiVpnStartup::warningWireGuardProblemDetectedAndProposeReinstallation(QWidget* parent)
{
    QSharedPointer<QMessageBox> box = criticalBox(parent, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box->setText(QStringLiteral("A driver problem was detected."));
    box->setInformativeText(QStringLiteral("WireGuard is not installed\nReinstall WireGuard now?"));
    if (box->exec() != QMessageBox::Yes)
        return false;
    // True tells the caller that the user agreed and the call has returned; it says nothing about
    // the outcome of the installation.
    m_os.reinstallWireGuard();
    return true;
}

void GuiVpnStartup::warningMacAccessibilityFailed(QWidget* parent)
{
    QSharedPointer<QMessageBox> box = criticalBox(parent, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box->setText(QStringLiteral("Halvoren requires accessibility permissions on MacOS 10.16 and above\nPlease "
                                "check Halvoren in accessibility settings\nClick Yes to open settings"));
    if (box->exec() == QMessageBox::Yes)
        m_os.openAccessibility();
}

void GuiVpnStartup::warningMacFirewallAlreadyActive(QWidget* parent)
{
    QSharedPointer<QMessageBox> box = criticalBox(parent, QMessageBox::Ok);
    box->setText(QStringLiteral("The Firewall was already active in the system."));
    box->setInformativeText(QStringLiteral(
        "\"Active firewall\" option is not compatible with\nan already active firewall, since it will overwrite "
        "the firewall rules.\nDisable the option in Settings, or disable the firewall."));
    box->exec();
}
