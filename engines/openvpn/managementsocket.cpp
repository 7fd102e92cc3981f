/*
 * Runs the openvpn process and talks to it over its management connection: incoming lines become
 * handler calls, and the handlers' decisions go back as commands. startVPN() begins a run, the
 * accepted connection feeds handleMessageFromOpenVpn(), and that picks a method by the line's
 * prefix. Hold and remote questions become gates whose answer goes out when their last lock is
 * settled, perhaps long after the line was handled. A run ends when the process has stopped and
 * the connection is closed, in either order. The last answered remote is kept, so that a reconnect
 * can put it to the handlers again.
 */
#include "managementsocket.h"

#include "bytecount.h"
#include "engineprocesslog.h"
#include "hold.h"
#include "model/openvpnconnectionparameters.h"
#include "openvpncommand.h"
#include "openvpngenericstate.h"
#include "openvpnlifecyclehandler.h"
#include "remote.h"
#include "usernamepasswordsanitizer.h"
#include "web/credentialsstore.h"

#include <QDateTime>
#include <QDebug>
#include <QTcpSocket>

namespace {

// How long after the turn of the second the nudge goes: enough for
// openvpn's clock to have turned too, which reads the same wall clock.
const int REMOTE_NUDGE_MARGIN_MS = 5;
// The nudge: a command of the usual set that changes nothing, since
// "bytecount 1" was sent at the first hold; its reply is not looked at.
const QString REMOTE_NUDGE_COMMAND = QStringLiteral("bytecount 1");

// The text after the line's first colon.
QByteArray afterFirstColon(const QByteArray& line)
{
    // Without a colon indexOf() gives -1 and the whole line comes back; ">REMOTE:host,1194,udp"
    // gives "host,1194,udp".
    return line.mid(line.indexOf(':') + 1);
}

} // namespace

ManagementSocket::ManagementSocket(OsAbstraction& os, QSharedPointer<OpenVpnConnectionParameters> parameters,
                                   QSharedPointer<OpenVpnLifeCycleHandler> handler)
    : m_os(os)
    , m_parameters(std::move(parameters))
    , m_listener(m_process, QStringLiteral("Refused a management connection that is not from the started openvpn: "))
    , m_handler(std::move(handler))
    , m_routeMonitor(os, this)
{
    // The flag stays set after the connection closes, so a second one is refused until startVPN()
    // clears it.
    m_listener.setRefusal([this] {
        return m_connectionAccepted ? QStringLiteral("Refused a second management connection in one run of openvpn")
                                    : QString();
    });
    m_listener.setLineHandler([this](QByteArray& line) { handleMessageFromOpenVpn(line); },
                              QStringLiteral("OpenVPN management line longer than"));
    connect(&m_listener, &EngineListener::accepted, this, &ManagementSocket::connectionAccepted);
    connect(&m_listener, &EngineListener::closed, this, &ManagementSocket::connectionClosed);
    m_listener.listen();
    connect(&m_process, &QProcess::errorOccurred, this, &ManagementSocket::processError);
    connect(&m_process, &QProcess::finished, this, &ManagementSocket::processFinished);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ManagementSocket::readStdErr);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ManagementSocket::readStdOut);
    m_routeMonitor.start();
    m_remoteNudge.setSingleShot(true);
    // Qt's default coarse timer may be off by 5%, about 50 ms on a wait of a second. That is ten
    // times the margin, so it could fire before the second turns.
    m_remoteNudge.setTimerType(Qt::PreciseTimer);
    connect(&m_remoteNudge, &QTimer::timeout, this, &ManagementSocket::sendRemoteNudge);
}

ManagementSocket::~ManagementSocket()
{
    m_listener.disconnect(this);
    // No slot of this object may run while the process is stopped below.
    m_process.disconnect(this);
    delete m_lastRemote;
    if (m_currentRemote) {
        // Handlers may still hold locks on this remote. Cutting the signals now keeps a late
        // release or abort from reaching this object while the deletion is pending. The current
        // hold needs no such step, being a child of this object.
        m_currentRemote->disconnect(this);
        m_currentRemote->deleteLater();
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Blocks for up to five seconds, so that the process is gone before its QProcess is
        // destroyed.
        m_process.waitForFinished(5000);
    }
}

quint16 ManagementSocket::managementPort() const
{
    return m_listener.port();
}

std::unique_ptr<AbstractVpnCommand> ManagementSocket::createCommand(int managementPort)
{
    return std::make_unique<OpenVpnCommand>(m_os, m_parameters->getConfigFile(), managementPort);
}

void ManagementSocket::startVPN()
{
    // Options collected in the previous run must not reach this run's onUp().
    m_pushedOptions = PushedOptions();
    // A new run accepts one new management connection. The listener
    // closed when the previous run ended.
    m_connectionAccepted = false;
    // Set before the start: a failure reported during start() clears it, and setting it afterwards
    // would leave a failed run marked as active.
    m_runActive = true;
    m_listener.listen();
    m_routeMonitor.start();
    // The command is given the listener's port, so listen() comes first. The handlers then get the
    // command before it starts the process, while changes to the arguments still count.
    const std::unique_ptr<AbstractVpnCommand> command = createCommand(managementPort());
    m_handler->onOpenVpnPrepareArguments(*command);
    command->start(m_process);
    m_handler->onOpenVpnStarted(&m_process);
}

bool ManagementSocket::isVPNRunning()
{
    return m_process.state() != QProcess::NotRunning;
}

void ManagementSocket::connectionAccepted()
{
    // Only the started openvpn gets here, once per run.
    m_connectionAccepted = true;
    // Tells whether the connection is open now, while m_connectionAccepted tells whether the run
    // has had one.
    m_connected = true;
    // Both counts belong to one connection: a hold count left over from the last run would keep
    // handleHold() from sending its opening commands.
    m_holdCount = 0;
    m_passwordFailures = 0;
    m_handler->onManagementSocketConnected();
}

void ManagementSocket::connectionClosed()
{
    m_remoteNudge.stop();
    m_handler->onManagementSocketDisconnected();
    if (m_currentHold) {
        m_currentHold->deleteLater();
        m_currentHold = nullptr;
    }
    // Must be false before the check below, which takes an open connection as a run still going
    // on.
    m_connected = false;
    notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();
}

void ManagementSocket::notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed()
{
    // Empties the pipes first, so that the last output is logged before the handlers hear of the
    // end.
    readStdOut();
    readStdErr();
    // Both processFinished() and connectionClosed() come here, and the first of them returns. If
    // openvpn exits first, m_connected is still true; the closing connection then gets past this
    // test. m_runActive makes the end be reported once per run.
    if (m_connected || m_process.state() != QProcess::NotRunning || !m_runActive) {
        return;
    }
    m_runActive = false;
    EngineProcessLog::terminated(m_process);
    m_routeMonitor.stop();
    // Nobody is to connect to a run that has ended.
    m_listener.close();
    // Comes last because a handler may call startVPN() from here: a step after this call would hit
    // the new run instead of the ended one.
    m_handler->onOpenVpnTerminated();
}

void ManagementSocket::sendSigTerm()
{
    qDebug() << "Send SigTerm to OpenVPN";
    if (m_connected) {
        sendCommand(QStringLiteral("signal SIGTERM"));
    } else {
        // Without a connection there is no way to send the command. On Unix kill() is SIGKILL,
        // which leaves openvpn no chance to clean up.
        m_process.kill();
    }
}

void ManagementSocket::sendCommand(const QString& text)
{
    QTcpSocket* const connection = m_listener.connection();
    if (!connection) {
        qWarning() << "Can not send command, OpenVPN management socket is null";
        // The command is dropped, not queued for a later connection.
        return;
    }
    // The text must be a single line, since openvpn takes a line feed as the end of a command.
    connection->write(text.toUtf8());
    connection->write("\n");
}

void ManagementSocket::processError(QProcess::ProcessError error)
{
    // A crash is not handled here, as QProcess also emits finished() for it and processFinished()
    // takes that end.
    if (EngineProcessLog::failedToStart(error)) {
        // No end follows a start that never happened.
        m_runActive = false;
        m_handler->onOpenVpnFailedToStart();
    }
}

void ManagementSocket::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    EngineProcessLog::finished(exitCode, exitStatus);
    notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();
}

void ManagementSocket::logOutput(const char* prefix, const QByteArray& output)
{
    // Complete lines are logged one by one, then whatever follows the last line feed: "a\nb\nc"
    // gives a, b and c. Output ending in a line feed adds an entry with the prefix alone, and a
    // line cut between two reads shows up as two entries.
    const qsizetype lastLineFeed = output.lastIndexOf('\n');
    if (lastLineFeed >= 0) {
        for (const QByteArray& line : output.left(lastLineFeed).split('\n')) {
            qDebug().noquote() << prefix + QString::fromUtf8(line.trimmed());
        }
    }
    qDebug().noquote() << prefix + QString::fromUtf8(output.mid(lastLineFeed + 1));
}

void ManagementSocket::readStdErr()
{
    const QByteArray output = m_process.readAllStandardError();
    if (!output.isEmpty()) {
        logOutput("OPENVPN STDERR: ", output);
    }
}

void ManagementSocket::readStdOut()
{
    const QByteArray output = m_process.readAllStandardOutput();
    if (!output.isEmpty()) {
        logOutput("OPENVPN STDOUT: ", output);
    }
}

void ManagementSocket::handleMessageFromOpenVpn(QByteArray& line)
{
    qDebug().noquote() << "OpenVPN mgmt message: " + QString::fromUtf8(line);
    // A notification shows that openvpn went on after the server answer;
    // replies to commands do not.
    if (line.startsWith('>')) {
        m_remoteNudge.stop();
    }
    if (line.startsWith(">HOLD:")) {
        handleHold();
    } else if (line.startsWith(">LOG:")) {
        handleLog(afterFirstColon(line));
    } else if (line.startsWith(">REMOTE:")) {
        handleRemote(afterFirstColon(line));
    } else if (line.startsWith(">STATE:")) {
        handleState(line);
    } else if (line.startsWith(">PASSWORD:Need")) {
        // Passes the failures so far: 0 at the first question, 1 when openvpn asks again after one
        // failed verification.
        m_handler->onPassword(m_passwordFailures);
    } else if (line.startsWith(">PASSWORD:Verification Failed")) {
        ++m_passwordFailures;
    } else if (line.startsWith(">BYTECOUNT:")) {
        handleByteCount(afterFirstColon(line));
    } else if (line.startsWith(">UPDOWN:")) {
        handleUpDown(line);
    } else if (line.startsWith(">FATAL:")) {
        m_handler->onFatal(QString::fromUtf8(afterFirstColon(line)));
    } else {
        // Replies to commands, such as "SUCCESS: ...", match no prefix above and end up here.
        qDebug().noquote() << "unhandled message: " + QString::fromUtf8(line);
    }
}

void ManagementSocket::handleHold()
{
    // Sent while openvpn waits in its first hold, so that the states and log lines of the
    // connecting that follows are reported from the start.
    if (m_holdCount == 0) {
        for (const char* command : {"echo on all", "state on all", "bytecount 1", "log on all", "verb 2"}) {
            sendCommand(QString::fromLatin1(command));
        }
    }
    // An older hold may still have open locks. Left connected, its late release would answer the
    // new hold.
    if (m_currentHold) {
        dropGate(m_currentHold);
    }
    Hold* hold = new Hold(m_holdCount, this);
    m_currentHold = hold;
    ++m_holdCount;
    connect(hold, &Hold::release, this, &ManagementSocket::holdRelease);
    connect(hold, &Hold::abort, this, &ManagementSocket::holdAbort);
    // Our own lock keeps the gate open during the handlers' pass. Without it, a handler that takes
    // a lock and releases it at once would settle the hold before the next handler is called. If
    // no handler keeps a lock, the release below is the last one and the answer goes out
    // immediately.
    HoldLock* own = (*hold)();
    m_handler->onHold(*hold);
    own->release();
}

void ManagementSocket::handleLog(const QByteArray& rest)
{
    const QList<QByteArray> fields = rest.split(',');
    // Time and flags, then the message.
    if (fields.size() < 3) {
        return;
    }
    // The message may contain commas itself, so the fields from the third on are joined again.
    const QString message = QString::fromUtf8(fields.mid(2).join(','));
    if (!message.startsWith(QLatin1String("Control Channel:"))) {
        return;
    }
    qDebug().noquote() << message;
    const QStringList parts = message.mid(message.indexOf(QLatin1Char(':')) + 1).split(QLatin1Char(','));
    if (parts.size() < 2) {
        qDebug() << "Control Channel message without a cipher, ignored";
        return;
    }
    const QString version = parts.at(0).trimmed();
    // From "Control Channel: TLSv1.3, cipher TLSv1.3 TLS_AES_256_GCM_SHA384" the first part gives
    // the version TLSv1.3, and the last word of the second part gives the cipher
    // TLS_AES_256_GCM_SHA384.
    const QString cipher = parts.at(1).split(QLatin1Char(' ')).last();
    m_handler->onTlsCipher(version, cipher);
}

void ManagementSocket::handleRemote(const QByteArray& rest)
{
    const QList<QByteArray> fields = rest.split(',');
    if (fields.size() < 3) {
        qDebug() << "Remote question without host, port and protocol, ignored";
        return;
    }
    bool ok = false;
    int port = fields.at(1).toInt(&ok);
    if (!ok) {
        // An unreadable port does not drop the question, because openvpn waits for an answer; the
        // handlers see port 0.
        port = 0;
    }
    // This may also be a remote from reconnectVPN() with locks still open; openvpn's own question
    // takes its place.
    if (m_currentRemote) {
        dropGate(m_currentRemote);
    }
    Remote* remote = new Remote(QString::fromUtf8(fields.at(0)), port, QString::fromUtf8(fields.at(2)));
    m_currentRemote = remote;
    connect(remote, &Remote::release, this, &ManagementSocket::remoteLockRelease_onOpenVPNTrigger);
    connect(remote, &Remote::abort, this, &ManagementSocket::remoteLockAbort);
    RemoteLock* own = remote->getRemoteLock();
    m_handler->onRemote(*remote);
    own->release();
}

void ManagementSocket::handleState(const QByteArray& line)
{
    // A line without even a state name names no state.
    if (afterFirstColon(line).split(',').size() < 2) {
        qDebug() << "State line without a state, ignored";
        return;
    }
    m_handler->onState(OpenVpnGenericState::fromStateLine(line));
}

void ManagementSocket::handleByteCount(const QByteArray& rest)
{
    const QList<QByteArray> fields = rest.split(',');
    if (fields.size() < 2) {
        qDebug() << "Byte count without both counters, ignored";
        return;
    }
    // Not a number counts as 0.
    const unsigned long long received = fields.at(0).toULongLong();
    const unsigned long long sent = fields.at(1).toULongLong();
    m_handler->onByteCount(ByteCount(received, sent));
}

void ManagementSocket::handleUpDown(const QByteArray& line)
{
    // The UP or DOWN line comes first, then a line for each variable, then the END line that
    // delivers them. After ">UPDOWN:UP" and ">UPDOWN:ENV,dev=tun0", the option "dev=tun0" is
    // stored and ">UPDOWN:ENV,END" calls onUp().
    if (line.startsWith(">UPDOWN:UP")) {
        m_pushedOptions.setUpDown(QStringLiteral("UP"));
    } else if (line.startsWith(">UPDOWN:DOWN")) {
        // The END test has to stay ahead of the last branch, which would store END as an option.
        m_pushedOptions.setUpDown(QStringLiteral("DOWN"));
    } else if (line == ">UPDOWN:ENV,END") {
        if (m_pushedOptions.getUpDown() == QLatin1String("UP")) {
            m_handler->onUp(m_pushedOptions);
        } else if (m_pushedOptions.getUpDown() == QLatin1String("DOWN")) {
            m_handler->onDown(m_pushedOptions);
        }
    } else {
        QByteArray option = line;
        option.replace(">UPDOWN:ENV,", "");
        m_pushedOptions.addOption(QString::fromUtf8(option));
    }
}

void ManagementSocket::sendUsernamePassword(const QString& username, const QString& password)
{
    // The account client reads them as they were given, before escaping.
    CredentialsStore::setUsernamePassword(username, password);
    // Both values stand between double quotes, where quotes and backslashes have a meaning of
    // their own, so each goes through escape() first.
    sendCommand(QStringLiteral("username \"Auth\" \"") + escape(username, QStringLiteral("Username"))
                + QLatin1Char('"'));
    sendCommand(QStringLiteral("password \"Auth\" \"") + escape(password, QStringLiteral("Password"))
                + QLatin1Char('"'));
}

QString ManagementSocket::escape(const QString& text, const QString& label)
{
    const UsernamePasswordSanitizer sanitizer(text);
    if (sanitizer.containsIllegalChars()) {
        // Logs the label and not the text, which may be a password.
        qDebug().noquote() << "Silently removing illegal characters from " + label;
    }
    return sanitizer.sanitiseEscape();
}

void ManagementSocket::dropGate(QObject* gate)
{
    // Deletion waits for the event loop, and until then handlers can still settle locks.
    // Disconnecting first keeps that from answering a newer question.
    gate->disconnect(this);
    gate->deleteLater();
}

void ManagementSocket::holdRelease()
{
    if (m_currentHold) {
        // This slot runs inside the hold's own signal, called from one of its locks, so deleting
        // at once would destroy objects still in use on the stack.
        m_currentHold->deleteLater();
        m_currentHold = nullptr;
    }
    sendCommand(QStringLiteral("hold release"));
}

void ManagementSocket::holdAbort()
{
    qDebug() << "Hold Abort";
    if (m_currentHold) {
        m_currentHold->deleteLater();
        m_currentHold = nullptr;
    }
    // An aborted hold gets no answer of its own: openvpn is told to end.
    sendSigTerm();
}

void ManagementSocket::remoteLockRelease_onOpenVPNTrigger()
{
    if (!m_currentRemote) {
        return;
    }
    if (m_currentRemote->wasModified()) {
        const QString command = QStringLiteral("remote MOD %1 %2 %3")
                                    .arg(m_currentRemote->getHost())
                                    .arg(m_currentRemote->getPort())
                                    .arg(m_currentRemote->getProtocol());
        qDebug().noquote() << command;
        sendCommand(command);
    } else {
        // Leaves openvpn with the values it named itself, even where the port could not be read
        // and is 0 here.
        sendCommand(QStringLiteral("remote ACCEPT"));
    }
    armRemoteNudge();
    delete m_lastRemote;
    // Copies the values as the handlers left them, without the locks and connections of the
    // question, which is deleted below.
    m_lastRemote =
        new Remote(m_currentRemote->getHost(), m_currentRemote->getPort(), m_currentRemote->getProtocol());
    m_currentRemote->deleteLater();
    m_currentRemote = nullptr;
}

void ManagementSocket::armRemoteNudge()
{
    // At 250 ms into the second the wait is 1000 - 250 + 5 = 755 ms; it ranges from 6 ms at 999 to
    // 1005 ms at 0. Starting again replaces a wait still running.
    const qint64 intoSecond = QDateTime::currentMSecsSinceEpoch() % 1000;
    m_remoteNudge.start(int(1000 - intoSecond) + REMOTE_NUDGE_MARGIN_MS);
}

void ManagementSocket::sendRemoteNudge()
{
    if (!m_connected) {
        return;
    }
    // Reached only if no notification came since the answer, as one would have stopped the timer.
    sendCommand(REMOTE_NUDGE_COMMAND);
}

void ManagementSocket::remoteLockRelease_onReconnect()
{
    // Nothing is sent, because openvpn asked no question: calling the handlers was the whole
    // purpose.
    if (m_currentRemote) {
        m_currentRemote->deleteLater();
        m_currentRemote = nullptr;
    }
}

void ManagementSocket::remoteLockAbort()
{
    qDebug() << "Remote Lock Abort";
    if (m_currentRemote) {
        m_currentRemote->deleteLater();
        m_currentRemote = nullptr;
    }
    // Serves both kinds of remote, so an abort during a reconnect ends the tunnel too.
    sendSigTerm();
}

void ManagementSocket::onOnline()
{
    reconnectVPN();
}

void ManagementSocket::onOffline()
{
}

void ManagementSocket::reconnect()
{
    reconnectVPN();
}

void ManagementSocket::reconnectVPN()
{
    // An open question already has the handlers at work, and before the first answered remote
    // there is nothing to ask about.
    if (m_currentRemote || !m_lastRemote) {
        return;
    }
    // The handlers get a copy: what they change in it reaches neither m_lastRemote nor openvpn.
    Remote* remote = new Remote(m_lastRemote->getHost(), m_lastRemote->getPort(), m_lastRemote->getProtocol());
    m_currentRemote = remote;
    // A different release slot from the one in handleRemote(), which would send openvpn an answer
    // it is not waiting for.
    connect(remote, &Remote::release, this, &ManagementSocket::remoteLockRelease_onReconnect);
    connect(remote, &Remote::abort, this, &ManagementSocket::remoteLockAbort);
    RemoteLock* own = remote->getRemoteLock();
    m_handler->onRemote(*remote);
    own->release();
}
