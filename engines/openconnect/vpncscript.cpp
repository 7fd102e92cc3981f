/*
 * Validates the script's variables once and then applies them. The constructor copies the
 * environment and checks what the given reason needs, so the handlers can parse the same strings
 * again without testing for null addresses. execute() picks one handler by reason; connect builds
 * the device, address and routes, and disconnect takes them down again. runVpncScript() joins both
 * steps and turns a refusal into a front-end error and false.
 */
#include "vpncscript.h"

#include "engines/openconnect/tunneladdress.h"
#include "engines/openvpn/pushedoptions.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/connectionparameters.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/vpninterface.h"

#include <QDebug>

#include <stdexcept>

namespace {

const QString REASON = QStringLiteral("reason");
const QString TUNIDX = QStringLiteral("TUNIDX");
const QString TUNDEV = QStringLiteral("TUNDEV");
const QString VPNGATEWAY = QStringLiteral("VPNGATEWAY");
const QString ADDRESS = QStringLiteral("INTERNAL_IP4_ADDRESS");
const QString NETMASK = QStringLiteral("INTERNAL_IP4_NETMASK");

// Only the value of the reason is compared without regard to case; the variable names are looked
// up exactly as spelled.
bool is(const QString& reason, const char* name)
{
    return reason.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Each failed check ends here with the same text, so the log line written just before it is what
// tells them apart.
[[noreturn]] void refuse()
{
    throw std::invalid_argument("VpncScript::constructor");
}

} // namespace

VpncScript::VpncScript(VpnFrontend& frontend, QSharedPointer<ConnectionParameters> parameters,
                       const PushedOptions& options)
    : m_frontend(frontend)
    , m_parameters(std::move(parameters))
    , m_environment(options.getOptions())
{
    qDebug() << "VpncScript constructor. Environment variables:";
    for (auto it = m_environment.constBegin(); it != m_environment.constEnd(); ++it) {
        qDebug().noquote() << it.key() + " : " + it.value();
    }
    // A throw from here means no object exists, so execute() cannot run on variables that failed
    // their checks.
    check();
}

void VpncScript::check() const
{
    if (!has(REASON)) {
        qDebug() << "The environment variable 'reason' is missing.";
        refuse();
    }
    // Reasons without a branch below pass unchecked: pre-init and reconnect read no other
    // variable, and an unknown reason is turned down by execute().
    const QString reason = variable(REASON);
    if (is(reason, "connect")) {
        if (!has(ADDRESS) || !has(NETMASK) || !has(VPNGATEWAY) || (!has(TUNIDX) && !has(TUNDEV))) {
            qDebug() << "When 'reason=connect' the following environment variables are mandatory: "
                        "INTERNAL_IP4_ADDRESS, INTERNAL_IP4_NETMASK, TUNIDX|TUNDEV, VPNGATEWAY";
            refuse();
        }
        // has() only proves that a variable is present; one that is present but empty gets past
        // the test above and is refused here.
        checkWellFormed({ADDRESS, NETMASK, VPNGATEWAY});
        checkDevice();
    } else if (is(reason, "reconnecting")) {
        if (!has(VPNGATEWAY)) {
            qDebug() << "When 'reason=reconnecting' the following environment variables are mandatory: VPNGATEWAY";
            refuse();
        }
        checkWellFormed({VPNGATEWAY});
    } else if (is(reason, "disconnect")) {
        if (!has(TUNIDX) && !has(TUNDEV)) {
            qDebug() << "When 'reason=disconnect' the following environment variables are mandatory: TUNIDX|TUNDEV";
            refuse();
        }
        // What the connect run set; a value it never had is not undone.
        QStringList present;
        for (const QString& name : {ADDRESS, NETMASK, VPNGATEWAY}) {
            if (has(name)) {
                present << name;
            }
        }
        checkWellFormed(present);
        checkDevice();
    }
}

void VpncScript::checkDevice() const
{
    if (!TunnelAddress::isDeviceName(device())) {
        qWarning().noquote() << "VpncScript: refusing the device name '" + device() + "'";
        refuse();
    }
}

void VpncScript::checkWellFormed(const QStringList& names) const
{
    for (const QString& name : names) {
        const QString value = variable(name);
        // The tunnel's own address must be IPv4, while the gateway may also be IPv6, so "::1"
        // passes for VPNGATEWAY but not for INTERNAL_IP4_ADDRESS.
        const QHostAddress parsed = name == ADDRESS ? TunnelAddress::ipv4(value)
            : name == NETMASK                       ? TunnelAddress::netmask(value)
                                                    : TunnelAddress::address(value);
        if (parsed.isNull()) {
            qWarning().noquote() << "VpncScript: refusing " + name + "='" + value + "'";
            refuse();
        }
    }
}

QString VpncScript::device() const
{
    // A TUNIDX that is present wins even when malformed: with TUNIDX "5" and TUNDEV "utun3" the
    // device check sees "5" and refuses the run.
    return has(TUNIDX) ? variable(TUNIDX) : variable(TUNDEV);
}

// The interface pointer is dereferenced for connect and disconnect, so it must not be null;
// runVpncScript() makes sure of that before calling.
bool VpncScript::execute(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface)
{
    const QString reason = variable(REASON);
    if (is(reason, "pre-init")) {
        return onPreInit();
    }
    if (is(reason, "connect")) {
        return onConnect(os, *vpnInterface);
    }
    if (is(reason, "reconnecting")) {
        return onReconnecting(os);
    }
    if (is(reason, "reconnect")) {
        return onReconnect();
    }
    if (is(reason, "disconnect")) {
        return onDisconnect(os, *vpnInterface);
    }
    qDebug() << "VpncScript Error: unexpected reason";
    // An unknown reason is reported here and returned as false, not thrown, so the catch in
    // runVpncScript() does not raise a second error for it.
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
        m_parameters, QStringLiteral("A problem occurred while setting up the network."),
        QStringLiteral("Aborting connection...")));
    return false;
}

bool VpncScript::onPreInit()
{
    qDebug() << "vpncscript pre-init";
    return true;
}

bool VpncScript::onConnect(OsAbstraction& os, VpnInterface& vpnInterface)
{
    qDebug() << "vpncscript connect";
    QString name = device();
    const QHostAddress address = TunnelAddress::ipv4(variable(ADDRESS));
    // The route to the server is protected before any route into the tunnel is added; otherwise
    // openconnect's own packets to the server could be sent into the tunnel they carry.
    os.ensureHostRouteIsProtected(TunnelAddress::address(variable(VPNGATEWAY)));
    os.initializeTunDevice(name);
    // The tunnel address stands as the peer too: the tun is point to point.
    vpnInterface.setVPNInterfaceIPV4AddressAndGateway(name, address, TunnelAddress::netmask(variable(NETMASK)),
                                                      address);
    vpnInterface.add4SplittedRoutesToVPNInterfaceThroughInterface(name);
    return true;
}

bool VpncScript::onReconnecting(OsAbstraction& os)
{
    qDebug() << "vpncscript reconnecting";
    const QHostAddress gateway = TunnelAddress::address(variable(VPNGATEWAY));
    // The same gateway is released and then protected anew; the device, its address and the split
    // routes stay as connect left them.
    os.releaseProtectedHostRoute(gateway);
    os.ensureHostRouteIsProtected(gateway);
    return true;
}

bool VpncScript::onReconnect()
{
    qDebug() << "vpncscript reconnect";
    return true;
}

bool VpncScript::onDisconnect(OsAbstraction& os, VpnInterface& vpnInterface)
{
    qDebug() << "vpncscript disconnect";
    const QString name = device();
    // Routes go first and the device last, because the steps in between still name the device.
    vpnInterface.remove4SplittedRoutesFromVPNInterface();
    if (has(VPNGATEWAY)) {
        os.releaseProtectedHostRoute(TunnelAddress::address(variable(VPNGATEWAY)));
    }
    // Deleting the address takes both values, so with either one missing this step is skipped and
    // the device is still finalized.
    if (has(ADDRESS) && has(NETMASK)) {
        vpnInterface.deleteVPNInterfaceIPV4Address(name, TunnelAddress::ipv4(variable(ADDRESS)),
                                                   TunnelAddress::netmask(variable(NETMASK)));
    }
    os.finalizeTunDevice(name);
    return true;
}

bool runVpncScript(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                   QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend, PushedOptions& options)
{
    try {
        // The variables are checked before the interface, so a malformed environment is the
        // failure reported when both are bad.
        VpncScript script(frontend, parameters, options);
        if (!vpnInterface) {
            qWarning() << "VpncScript: there is no tunnel interface to configure";
            // Thrown inside the try so that a missing interface takes the same path as a failed
            // check; this holds for every reason, even pre-init, which would not use it.
            throw std::invalid_argument("VpncScript::constructor");
        }
        return script.execute(os, vpnInterface);
    } catch (const std::invalid_argument& e) {
        frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
            parameters, QStringLiteral("An error occurred while configuring the network."),
            QStringLiteral("VPN connection could not work.")));
        qDebug().noquote() << QStringLiteral("Error executing vpnc-script: ") + QString::fromUtf8(e.what());
        return false;
    }
}
