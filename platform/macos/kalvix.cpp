/*
 * Turns each operation into synchronous runs of the helper tool, with a command word first and its
 * positional arguments after it. The operations go through run(), directly or by way of
 * runParts(); it starts the tool, attaches the caller proof, waits within g_limits and judges the
 * exit status. The mode decides what a refusal does: Strict throws KalvixFailed, BestEffort logs
 * it, sets m_refused and lets the sequence go on.
 */
#include "platform/macos/kalvix.h"

#include "platform/macos/kalvixfailed.h"
#include "platform/macos/kalvixsecuritycheck.h"
#include "platform/macos/processoutputlogger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace {

// Shared by every Kalvix object and read at each wait, so a change also applies to objects that
// already exist. It has no lock: set it before other threads run commands.
Kalvix::TimeLimits g_limits;

// Standard error that reaches an error report is cut to this size.
constexpr qsizetype MaxReportedErrorOutput = 2000;

// The only answer that carries keys: wg's dump holds the private key of the
// interface and the preshared keys of its peers.
const QString KeyCarryingCommand = QStringLiteral("GetWireGuardInterfaceInfo");

// Whether a line of the program's own report ("<program>: ...", the
// program named by its path or its name) ends in `suffix`.
bool hasLine(const QByteArray& output, const QByteArray& program, const QByteArray& suffix)
{
    // In "/sbin/route: writing to routing socket: File exists" the first colon is at 11, so the
    // name is "/sbin/route", which ends in "/route" and matches "route"; "myroute: ..." would not
    // match.
    for (const QByteArray& raw : output.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !line.endsWith(suffix))
            continue;
        const QByteArray name = line.left(colon);
        if (name == program || name.endsWith('/' + program))
            return true;
    }
    return false;
}

// Whether a failed status only says that what the command wants is already
// so: sending the command twice, or undoing what is already undone, is fine.
bool endStateReached(const QString& command, const QByteArray& stdErr)
{
    // These words must equal the command words passed to run(); a command on none of the lists
    // gets false, and its failure stays a failure.
    static const QStringList presentAlready = {
        "ProtectHost", "AddSimpleSplittedRouteToBlackhole", "AddSimpleSplittedIPV6RouteToUnreachable"};
    static const QStringList goneAlready = {"ReleaseHost", "Remove4SplittedRoute",
                                            "RemoveSimpleSplittedRouteToBlackhole",
                                            "RemoveSimpleSplittedIPV6RouteToUnreachable"};
    if (presentAlready.contains(command))
        return hasLine(stdErr, "route", "writing to routing socket: File exists");
    if (goneAlready.contains(command))
        return hasLine(stdErr, "route", "writing to routing socket: not in table");
    if (command == QLatin1String("EnableFireWall"))
        return hasLine(stdErr, "pfctl", "pf already enabled");
    if (command == QLatin1String("DisableFireWall"))
        return hasLine(stdErr, "pfctl", "pf not enabled");
    if (command == QLatin1String("RemoveWireGuardInterface"))
        return hasLine(stdErr, "rm", ": No such file or directory");
    return false;
}

QString argumentsInfo(const QString& joined)
{
    return QStringLiteral("Arguments:\n") + joined;
}

QString helperPath(const QString& name)
{
    // canonicalFilePath() resolves the ".." and symbolic links, and answers an empty string when
    // the file does not exist.
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/") + name)
        .canonicalFilePath();
}

} // namespace

void Kalvix::setTimeLimits(const TimeLimits& limits)
{
    g_limits = limits;
}

Kalvix::TimeLimits Kalvix::timeLimits()
{
    return g_limits;
}

QString Kalvix::programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/Kalvix");
}

QString Kalvix::wgPath()
{
    return helperPath(QStringLiteral("wg"));
}

QString Kalvix::wireGuardGoPath()
{
    return helperPath(QStringLiteral("wireguard-go"));
}

Kalvix::Kalvix() = default;

Kalvix::~Kalvix() = default;

QString Kalvix::execute(const QStringList& arguments, bool retainOutput)
{
    return run(arguments, retainOutput, Mode::Strict);
}

// Runs the tool once and blocks until it ends or a limit passes. A failed start or an overrun
// throws in both modes; the mode only decides about a tool that ran and ended badly. m_refused is
// set here and never cleared, so it speaks for the whole life of the object.
QString Kalvix::run(const QStringList& arguments, bool retainOutput, Mode mode)
{
    const QString program = programPath();
    const QString joined = arguments.join(QLatin1Char(' '));
    QProcess process;
    qDebug().noquote() << "Starting" << program << joined;

    // Standard error is always kept: a refusal is reported with it.
    const QSharedPointer<ProcessOutputLogger> logger = arguments.value(0) == KeyCarryingCommand
        ? ProcessOutputLogger::retainSecretProcessOutput(QStringLiteral("Kalvix"), process)
        : ProcessOutputLogger::logAndRetainProcessOutput(QStringLiteral("Kalvix"), process);
    // Has to be attached before start(): the check writes its proof when the started signal comes,
    // and a signal emitted earlier would be missed.
    KalvixSecurityCheck::attachSecurityCheckTo(&process);
    process.start(program, arguments, QIODevice::ReadWrite);

    if (!logger->waitForProcessStarted(g_limits.start)) {
        qDebug().noquote() << QStringLiteral("Kalvix failed to start after 30 seconds, args: ") + joined;
        // The process is a local object, so it is killed and given up to 5 s to end before the
        // exception destroys it.
        process.kill();
        process.waitForFinished(5000);
        throw KalvixFailed(QStringLiteral("The program Kalvix failed to start."), argumentsInfo(joined));
    }
    if (!logger->waitForProcessFinished(g_limits.finish)) {
        qDebug().noquote() << QStringLiteral("Kalvix did not finish after 60 seconds, it will be killed, args: ")
                + joined;
        process.kill();
        process.waitForFinished(5000);
        throw KalvixFailed(QStringLiteral("The program Kalvix failed to finish."), argumentsInfo(joined));
    }

    const bool crashed = process.exitStatus() != QProcess::NormalExit;
    const int exitCode = process.exitCode();
    if (crashed || exitCode != 0) {
        const QByteArray stdErr = logger->getStdErrCopy();
        // A crash leaves no meaningful exit code, so it is never taken for an end state already
        // reached. Exit code 1 from EnableFireWall with "pfctl: pf already enabled", by contrast,
        // counts as success in both modes.
        if (!crashed && endStateReached(arguments.value(0), stdErr)) {
            qDebug().noquote() << "Kalvix: nothing to change for" << arguments.value(0)
                               << QStringLiteral("(exit code %1)").arg(exitCode);
        } else {
            const QString reason = crashed
                ? QStringLiteral("The program Kalvix ended abnormally.")
                : QStringLiteral("The program Kalvix failed with exit code %1.").arg(exitCode);
            QString info = argumentsInfo(joined);
            // The cut counts bytes and comes before decoding: of 5000 bytes the first 2000 are
            // kept.
            const QString errorText = QString::fromUtf8(stdErr.left(MaxReportedErrorOutput)).trimmed();
            if (!errorText.isEmpty())
                info += QStringLiteral("\nError output:\n") + errorText;
            qDebug().noquote() << "Kalvix refused the command, exit code" << exitCode << "args:" << joined;
            if (mode == Mode::Strict)
                throw KalvixFailed(reason, info);
            m_refused = true;
            qDebug().noquote() << "Kalvix: undoing goes on regardless";
        }
    }

    if (!retainOutput)
        return QString();
    QString output = QString::fromUtf8(logger->getStdOutCopy());
    // An empty answer still comes back non-null, so that a null string means only that the output
    // was not asked for.
    return output.isNull() ? QStringLiteral("") : output;
}

void Kalvix::runParts(const QString& command, const QStringList& leading, int parts, Mode mode)
{
    for (int part = 1; part <= parts; ++part)
        run(QStringList(command) << leading << QString::number(part), false, mode);
}

void Kalvix::setNameServers(const QString& serviceName, const QList<QString>& servers)
{
    run(QStringList{QStringLiteral("SetNameServers"), serviceName} << servers, false, Mode::Strict);
}

void Kalvix::removeNameServers(const QString& serviceName)
{
    // The word "empty" takes the place of the server list. This removal is Strict: a refusal
    // throws and leaves m_refused untouched.
    run({QStringLiteral("SetNameServers"), serviceName, QStringLiteral("empty")}, false, Mode::Strict);
}

void Kalvix::protectHost(const QHostAddress& host, const QHostAddress& gateway)
{
    run({QStringLiteral("ProtectHost"), host.toString(), gateway.toString()}, false, Mode::Strict);
}

void Kalvix::releaseHost(const QHostAddress& host)
{
    run({QStringLiteral("ReleaseHost"), host.toString()}, false, Mode::BestEffort);
}

void Kalvix::setInterfaceState(const QString& serviceName, const QString& state)
{
    run({QStringLiteral("Interface"), serviceName, state}, false, Mode::Strict);
}

bool Kalvix::isInterfaceEnabled(const QString& serviceName)
{
    // Looks for the word anywhere in the answer, case included; an answer without it reads as not
    // enabled.
    return run({QStringLiteral("CheckInterfaceState"), serviceName}, true, Mode::Strict)
        .contains(QLatin1String("Enabled"));
}

void Kalvix::setInterfaceUp(const QString& interfaceName)
{
    run({QStringLiteral("SetInterfaceUp"), interfaceName}, false, Mode::Strict);
}

void Kalvix::setIPv4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                      const QHostAddress& netmask, const QHostAddress& gateway)
{
    run({QStringLiteral("SetIPv4Address"), interfaceName, address.toString(), netmask.toString(),
         gateway.toString()},
        false, Mode::Strict);
}

void Kalvix::deleteIPv4Address(const QString& interfaceName, const QHostAddress& address)
{
    run({QStringLiteral("DeleteIPv4Address"), interfaceName, address.toString()}, false, Mode::BestEffort);
}

void Kalvix::setIPv6Address(const QString& interfaceName, const QHostAddress& address, int prefixLength)
{
    run({QStringLiteral("SetIPv6Address"), interfaceName, address.toString(), QString::number(prefixLength)},
        false, Mode::Strict);
}

void Kalvix::deleteIPv6Address(const QString& interfaceName, const QHostAddress& address)
{
    run({QStringLiteral("DeleteIPv6Address"), interfaceName, address.toString()}, false, Mode::BestEffort);
}

void Kalvix::add4SplittedRoutesToGateway(const QHostAddress& gateway)
{
    runParts(QStringLiteral("Add4SplittedRouteToGateway"), {gateway.toString()}, 4, Mode::Strict);
}

void Kalvix::add4SplittedRoutesToInterface(const QString& interfaceName)
{
    runParts(QStringLiteral("Add4SplittedRouteToInterface"), {interfaceName}, 4, Mode::Strict);
}

void Kalvix::remove4SplittedRoutes()
{
    // With BestEffort a refused part does not stop the removal of the others, so this can also
    // undo a half-finished add.
    runParts(QStringLiteral("Remove4SplittedRoute"), {}, 4, Mode::BestEffort);
}

void Kalvix::addSimpleSplittedRoutesToBlackhole()
{
    // The part count has to agree with the matching removal, or routes would stay behind.
    runParts(QStringLiteral("AddSimpleSplittedRouteToBlackhole"), {}, 2, Mode::Strict);
}

void Kalvix::removeSimpleSplittedRoutesToBlackhole()
{
    runParts(QStringLiteral("RemoveSimpleSplittedRouteToBlackhole"), {}, 2, Mode::BestEffort);
}

void Kalvix::addSimpleSplittedIPV6RoutesToUnreachable()
{
    runParts(QStringLiteral("AddSimpleSplittedIPV6RouteToUnreachable"), {}, 2, Mode::Strict);
}

void Kalvix::removeSimpleSplittedIPV6RoutesToUnreachable()
{
    runParts(QStringLiteral("RemoveSimpleSplittedIPV6RouteToUnreachable"), {}, 2, Mode::BestEffort);
}

void Kalvix::addWireGuardInterface(const QString& interfaceName)
{
    run({QStringLiteral("AddWireGuardInterface"), wireGuardGoPath(), interfaceName}, false, Mode::Strict);
}

void Kalvix::removeWireGuardInterface(const QString& interfaceName)
{
    run({QStringLiteral("RemoveWireGuardInterface"), interfaceName}, false, Mode::BestEffort);
}

void Kalvix::setWireGuardConfFile(const QString& interfaceName, const QString& confFilePath)
{
    run({QStringLiteral("SetWireGuardConfFile"), wgPath(), interfaceName, confFilePath}, false, Mode::Strict);
}

void Kalvix::setWireGuardPrivateKey(const QString& interfaceName, const QString& privateKeyFilePath)
{
    // Hands over the path of the key file, not the key itself, since run() writes its arguments to
    // the log.
    run({QStringLiteral("SetWireGuardPrivateKey"), wgPath(), interfaceName, privateKeyFilePath}, false,
        Mode::Strict);
}

void Kalvix::setWireGuardPeer(const QString& interfaceName, const QString& peerPublicKey,
                              const QString& presharedKey, const QList<QHostAddress>& allowedIps,
                              QList<int> allowedIpsPrefixLengths, const QHostAddress& endpoint,
                              int endpointPort, int keepAlive)
{
    // Addresses and prefix lengths pair up by index. Unequal counts return here without running
    // the tool and without throwing, so the peer stays as it was.
    if (allowedIps.size() != allowedIpsPrefixLengths.size()) {
        qDebug() << "Warning: Allowed Ip size is " << allowedIps.size() << " while Allowed Ip Mask size is "
                 << allowedIpsPrefixLengths.size() << ". Aborting!";
        return;
    }
    QStringList allowed;
    for (qsizetype i = 0; i < allowedIps.size(); ++i)
        allowed << allowedIps[i].toString() + QLatin1Char('/') + QString::number(allowedIpsPrefixLengths[i]);

    // The key goes to the tool in a file only the user can read, never on a
    // command line; the file lives exactly as long as the run.
    QTemporaryFile keyFile;
    bool written = keyFile.open();
    // Without a preshared key the file stays empty, but its path is still passed because the
    // arguments are positional.
    if (written && !presharedKey.isEmpty()) {
        QByteArray key = presharedKey.toLocal8Bit();
        // flush() brings a failed write, such as on a full disk, to light before the tool is
        // started.
        written = keyFile.write(key) == key.size() && keyFile.flush();
        key.fill('\0');
    }
    // close() keeps the file on disk; it is removed when keyFile goes out of scope, after run()
    // has returned or thrown.
    keyFile.close();
    const QStringList arguments = {QStringLiteral("SetWireGuardPeer"), wgPath(), interfaceName, peerPublicKey,
                                   keyFile.fileName(), allowed.join(QLatin1Char(',')), endpoint.toString(),
                                   QString::number(endpointPort), QString::number(keepAlive)};
    if (!written) {
        throw KalvixFailed(QStringLiteral("The preshared key could not be handed to Kalvix."),
                           argumentsInfo(arguments.join(QLatin1Char(' '))));
    }
    run(arguments, false, Mode::Strict);
}

QString Kalvix::getWireGuardInterfaceInfo(const QString& interfaceName)
{
    // The command word must equal KeyCarryingCommand, because run() picks the logger for secret
    // output by comparing the two.
    return run({QStringLiteral("GetWireGuardInterfaceInfo"), wgPath(), interfaceName}, true, Mode::Strict);
}

QString Kalvix::getWireGuardHandShakeInfo(const QString& interfaceName)
{
    return run({QStringLiteral("GetWireGuardHandShakeInfo"), wgPath(), interfaceName}, true, Mode::Strict);
}

QString Kalvix::getWireGuardTransferInfo(const QString& interfaceName)
{
    return run({QStringLiteral("GetWireGuardTransferInfo"), wgPath(), interfaceName}, true, Mode::Strict);
}

void Kalvix::removeWireGuardPeer(const QString& interfaceName, const QString& peerPublicKey)
{
    run({QStringLiteral("RemoveWireGuardPeer"), wgPath(), interfaceName, peerPublicKey}, false,
        Mode::BestEffort);
}

bool Kalvix::isFirewallActive()
{
    const QString output = run({QStringLiteral("GetFirewallInfo")}, true, Mode::Strict);
    if (output.contains(QLatin1String("Status: Enabled")))
        return true;
    if (!output.contains(QLatin1String("Status: Disabled")))
        qDebug() << "Warning: expected string not contained in the output";
    return false;
}

void Kalvix::resetFirewallRules(const QString& anchorName, bool disableFirewall)
{
    // A refusal to flush the anchor does not keep pf from being disabled. Both steps can set
    // m_refused.
    run({QStringLiteral("ResetFireWallRules"), anchorName}, false, Mode::BestEffort);
    if (disableFirewall)
        run({QStringLiteral("DisableFireWall")}, false, Mode::BestEffort);
}

void Kalvix::applyFireWallRules(const QString& anchorName, const QString& rulesFilePath)
{
    // Rules go in before pf is enabled, so pf is not switched on without them; if loading is
    // refused, the throw skips the second step. There, pf already running counts as success.
    run({QStringLiteral("ApplyFireWallRules"), anchorName, rulesFilePath}, false, Mode::Strict);
    run({QStringLiteral("EnableFireWall")}, false, Mode::Strict);
}

void Kalvix::setInterfaceMtu(const QString& interfaceName, int mtu)
{
    run({QStringLiteral("setInterfaceMtu"), interfaceName, QString::number(mtu)}, false, Mode::Strict);
}

int Kalvix::makePing(const QString& host, const QString& timeout)
{
    return readPingTime(run({QStringLiteral("LatencyCheck"), host, timeout}, true, Mode::Strict));
}

int Kalvix::readPingTime(const QString& output)
{
    // "time: 23" gives 23, since the blanks around the number are trimmed. "a:b:23" has three
    // parts and "time:12.5" holds no integer, so both give -1.
    const QStringList parts = output.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return -1;
    bool ok = false;
    const int milliseconds = parts[1].trimmed().toInt(&ok, 10);
    return ok ? milliseconds : -1;
}
