#include "macosxwireguardimpl.h"

#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/systemchangerecord.h"
#include "platform/macos/vpnbackendutil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

const int KEY_TOOL_LIMIT_MS = 30000;

QString helperPath(const char* program)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/") + QLatin1String(program);
}

QString checkedWgPath()
{
    // wireguard-go is looked for only when wg is there.
    if (!QFile::exists(helperPath("wg")) || !QFile::exists(helperPath("wireguard-go"))) {
        throw MacOSXWireGuardNotFound();
    }
    return helperPath("wg");
}

// The two forms in which a failed tool run is reported.
enum class Form { WithError, DashError };

void warn(Form form, const KalvixFailed& failure)
{
    if (form == Form::WithError) {
        qWarning().noquote() << "Kalvix failed with error: " + failure.toString() + " - Info:"
                                    + failure.getInfo();
    } else {
        qWarning().noquote() << "Kalvix failed - error: " + failure.toString() + " - info: "
                                    + failure.getInfo();
    }
}

// Runs one helper-tool step: false when the tool did not run to a
// successful end.
template <typename Step>
bool run(Form form, Step step)
{
    try {
        Kalvix kalvix;
        step(kalvix);
        return true;
    } catch (const KalvixFailed& failure) {
        warn(form, failure);
        return false;
    }
}

// A reading step: the tool's standard output, empty when it failed.
template <typename Step>
QByteArray read(Step step)
{
    try {
        Kalvix kalvix;
        return step(kalvix).toLocal8Bit();
    } catch (const KalvixFailed& failure) {
        warn(Form::DashError, failure);
        return QByteArray();
    }
}

// Runs wg once, without privileges: 30 s to start and 30 s to finish, exit
// code 0 for success. The output is kept, never logged (it may be a key).
bool runWg(const QString& wgPath, const QStringList& arguments, QByteArray& output)
{
    const QFileInfo program(wgPath);
    if (!program.exists()) {
        qDebug() << "Can not execute" << program.absoluteFilePath() << ", file not found";
        return false;
    }
    qDebug() << "Executing:";
    qDebug() << program.absoluteFilePath() << arguments;
    QProcess process;
    process.start(program.absoluteFilePath(), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(KEY_TOOL_LIMIT_MS) || !process.waitForFinished(KEY_TOOL_LIMIT_MS)) {
        return false;
    }
    output = process.readAllStandardOutput();
    qDebug() << program.fileName() << "returned with exit code" << process.exitCode();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

MacOSXWireGuardImpl::MacOSXWireGuardImpl()
    : m_wgPath(checkedWgPath())
{
}

bool MacOSXWireGuardImpl::setConfigurationFile(const QString& interfaceName,
                                               const QString& configurationFile)
{
    return run(Form::DashError,
               [&](Kalvix& kalvix) { kalvix.setWireGuardConfFile(interfaceName, configurationFile); });
}

bool MacOSXWireGuardImpl::addWireGuardInterface(const QString& interfaceName, const QString&)
{
    // Recorded before it exists, for the clean-up after a killed run.
    SystemChangeRecord::noteInterface(interfaceName);
    return run(Form::WithError, [&](Kalvix& kalvix) { kalvix.addWireGuardInterface(interfaceName); });
}

// The wrapper's removals are best-effort for the clean-up, which goes on
// past a refusal. Here a refusal is an answer: the same command runs
// strictly, and only "no socket to remove" (nothing to do) still counts as
// done.
bool MacOSXWireGuardImpl::removeWireGuardInterface(const QString& interfaceName)
{
    const bool removed = run(Form::WithError, [&](Kalvix& kalvix) {
        kalvix.execute({QStringLiteral("RemoveWireGuardInterface"), interfaceName}, false);
    });
    if (removed)
        SystemChangeRecord::dropInterface(interfaceName);
    return removed;
}

bool MacOSXWireGuardImpl::setPrivateKeyToInterface(const QString& interfaceName,
                                                   const QString& privateKeyFile)
{
    return run(Form::DashError,
               [&](Kalvix& kalvix) { kalvix.setWireGuardPrivateKey(interfaceName, privateKeyFile); });
}

bool MacOSXWireGuardImpl::setPeer(const QString& interfaceName, const QString& peerPublicKey,
                                  const QString& presharedKey, const QList<QHostAddress>& allowedIps,
                                  QList<int> allowedIpsPrefixLengths, const QHostAddress& endpoint,
                                  int endpointPort, int persistentKeepalive)
{
    const bool ran = run(Form::DashError, [&](Kalvix& kalvix) {
        kalvix.setWireGuardPeer(interfaceName, peerPublicKey, presharedKey, allowedIps,
                                allowedIpsPrefixLengths, endpoint, endpointPort, persistentKeepalive);
    });
    // With lists of different lengths the wrapper logs why and runs nothing:
    // no peer was set.
    return ran && allowedIps.size() == allowedIpsPrefixLengths.size();
}

QByteArray MacOSXWireGuardImpl::getLatestHandShake(const QString& interfaceName)
{
    return read([&](Kalvix& kalvix) { return kalvix.getWireGuardHandShakeInfo(interfaceName); });
}

QByteArray MacOSXWireGuardImpl::getTransferBytes(const QString& interfaceName)
{
    return read([&](Kalvix& kalvix) { return kalvix.getWireGuardTransferInfo(interfaceName); });
}

QString MacOSXWireGuardImpl::genPrivateKey()
{
    QByteArray output;
    if (!runWg(m_wgPath, {QStringLiteral("genkey")}, output)) {
        return QString();
    }
    return QString::fromLocal8Bit(output);
}

QByteArray MacOSXWireGuardImpl::genPublicKey(const QString& privateKey)
{
    const QStringList arguments = {QStringLiteral("pubkey")};
    qDebug() << "Executing:";
    qDebug() << m_wgPath << arguments;
    QProcess process;
    process.start(m_wgPath, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(KEY_TOOL_LIMIT_MS)) {
        qWarning() << "Process failed to start";
        return QByteArray();
    }
    // The private key goes in on standard input, never on the command line.
    process.write(privateKey.toLocal8Bit());
    process.closeWriteChannel();
    if (!process.waitForFinished(KEY_TOOL_LIMIT_MS)) {
        qWarning() << "Process did not finish in time";
        return QByteArray();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "Process failed with exit code: " + QString::number(process.exitCode());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

QByteArray MacOSXWireGuardImpl::getInterfaceDump(const QString& interfaceName)
{
    return read([&](Kalvix& kalvix) { return kalvix.getWireGuardInterfaceInfo(interfaceName); });
}

bool MacOSXWireGuardImpl::addIpv4Address(const QString& interfaceName, const QHostAddress& address,
                                         int prefixLength, const QHostAddress& gateway)
{
    // The tool takes a dotted netmask; the integer is the prefix length.
    const QHostAddress netmask = VpnBackendUtil().cidrToHostAddress(prefixLength);
    return run(Form::DashError, [&](Kalvix& kalvix) {
        kalvix.setIPv4AddressAndGateway(interfaceName, address, netmask, gateway);
    });
}

bool MacOSXWireGuardImpl::removePeer(const QString& interfaceName, const QString& peerPublicKey)
{
    return run(Form::DashError, [&](Kalvix& kalvix) {
        kalvix.execute({QStringLiteral("RemoveWireGuardPeer"), Kalvix::wgPath(), interfaceName, peerPublicKey},
                       false);
    });
}

bool MacOSXWireGuardImpl::setWireGuardMtu(const QString& interfaceName, int mtu)
{
    return run(Form::WithError, [&](Kalvix& kalvix) { kalvix.setInterfaceMtu(interfaceName, mtu); });
}
