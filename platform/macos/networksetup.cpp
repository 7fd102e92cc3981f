#include "platform/macos/networksetup.h"

#include "platform/macos/processoutputlogger.h"
#include "platform/macos/systemprograms.h"

#include <QDebug>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

namespace {

NetworkSetup::TimeLimits g_limits;

const QString InstallInfo =
    QStringLiteral("Please check that networksetup utility is correctly installed in your system.");

QStringList linesOf(const QByteArray& output)
{
    QStringList lines;
    QTextStream stream(output);
    for (QString line = stream.readLine(); !line.isNull(); line = stream.readLine()) {
        // A carriage return inside a line ends a line as well: no name or
        // address read here may span two.
        for (const QString& piece : line.trimmed().split(QLatin1Char('\r')))
            lines << piece.trimmed();
    }
    return lines;
}

} // namespace

NetworkSetupFailed::NetworkSetupFailed(const QString& reason, const QString& info)
    : m_message(QStringLiteral("NetworkSetup Failed: ") + reason)
    , m_info(info)
{
}

void NetworkSetup::setTimeLimits(const TimeLimits& limits)
{
    g_limits = limits;
}

NetworkSetup::NetworkSetup() = default;

NetworkSetup::~NetworkSetup() = default;

QByteArray NetworkSetup::run(const QStringList& arguments)
{
    qDebug().noquote() << "Starting networksetup" << arguments.join(QLatin1Char(' '));
    QProcess process;
    const QSharedPointer<ProcessOutputLogger> logger =
        ProcessOutputLogger::logAndRetainProcessOutput(QStringLiteral("networksetup"), process);
    process.start(SystemPrograms::path(SystemPrograms::Program::NetworkSetup), arguments, QIODevice::ReadWrite);
    if (!logger->waitForProcessStarted(g_limits.start)) {
        qDebug() << "networksetup failed to start after 30 seconds";
        process.kill();
        process.waitForFinished(5000);
        throw NetworkSetupFailed(QStringLiteral("The program networksetup failed to start."), InstallInfo);
    }
    process.closeWriteChannel();
    if (!logger->waitForProcessFinished(g_limits.finish)) {
        qDebug() << "networksetup did not finish after 30 seconds, it will be killed";
        process.kill();
        process.waitForFinished(5000);
        throw NetworkSetupFailed(QStringLiteral("The program networksetup failed to finish."), InstallInfo);
    }
    // A listing that failed is no listing: read as one, it would make a
    // service look like one without DNS servers, or make services vanish.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw NetworkSetupFailed(QStringLiteral("The program networksetup failed with exit code %1.")
                                     .arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1),
                                 QStringLiteral("Arguments: ") + arguments.join(QLatin1Char(' ')));
    }
    return logger->getStdOutCopy();
}

QStringList NetworkSetup::servicesOfListing(const QByteArray& output)
{
    static const QRegularExpression disabledSign(QStringLiteral("^\\*"));
    QStringList services = linesOf(output);
    if (!services.isEmpty())
        services.removeFirst();
    for (QString& service : services)
        service.remove(disabledSign);
    return services;
}

namespace {

// The whole line, not only its beginning: a sentence of networksetup can
// begin with a hexadecimal letter. IPv4 only in its dotted-quad form, which
// is how networksetup writes it (the parser would also take "1.2.3").
bool isAddressLine(const QString& line)
{
    static const QRegularExpression dottedQuad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    const QHostAddress address(line);
    if (address.isNull())
        return false;
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        // The parser takes any text as a scope after "%"; the address is
        // later handed back to networksetup as an argument.
        for (const QChar c : line) {
            if (c.isSpace() || !c.isPrint())
                return false;
        }
        return true;
    }
    return dottedQuad.match(line).hasMatch();
}

} // namespace

QStringList NetworkSetup::serversOfListing(const QByteArray& output)
{
    QStringList servers;
    for (const QString& line : linesOf(output)) {
        if (isAddressLine(line))
            servers << line;
    }
    return servers;
}

QStringList NetworkSetup::listAllNetworkServices()
{
    return servicesOfListing(run({QStringLiteral("listallnetworkservices")}));
}

QStringList NetworkSetup::getDnsServers(const QString& serviceName)
{
    return serversOfListing(run({QStringLiteral("getdnsservers"), serviceName}));
}
