/*
 * Runs one openconnect process at a time and translates its text protocol into calls on the
 * life-cycle handler. A start first puts the server to the handlers as a remote; once that is
 * released, the command is built and started, and openconnect connects back to two local
 * listeners. Lines on the command connection bring requests for credentials, certificates and the
 * script, and progress texts that become states, addresses, ciphers and counters. A run ends once
 * the process has stopped and the command connection is closed, in either order, and m_runActive
 * keeps that end from being reported twice.
 */
#include "openconnectmanagementsocket.h"

#include "config/signedchecksums.h"
#include "engines/openconnect/openconnectcommand.h"
#include "engines/openconnect/openconnectusernamepasswordsanitizer.h"
#include "engines/openconnect/tunneladdress.h"
#include "engines/openconnect/vpncscript.h"
#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/engineprocesslog.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/openvpnlifecyclehandler.h"
#include "engines/openvpn/remote.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "model/openconnectconnectionparameters.h"
#include "web/credentialsstore.h"
#include "web/securenetworkaccessmanager.h"

#include <QDebug>
#include <QSslCertificate>
#include <QTcpSocket>

#include <algorithm>

namespace {

const QString NOT_AVAILABLE = QStringLiteral("n/a");

// The configuration's trust files are read with this limit everywhere.
constexpr qint64 TRUST_FILE_LIMIT = 256000;

// ">VPNINFO_PROGRESS" and one separator byte.
constexpr qsizetype PROGRESS_PAYLOAD_OFFSET = 18;

const QString TRUSTED_CAS_END = QStringLiteral(">TRUSTED_CA_CERTIFICATES_END");

// The payload after `prefix` and one separator character.
QString rest(const QString& payload, const QString& prefix)
{
    // The separator is dropped without a look at it, so further blanks stay and callers that mind
    // them trim. A payload that ends with the prefix gives an empty text, since mid past the end
    // is empty.
    return payload.mid(prefix.size() + 1);
}

// Error texts of openconnect that are kept as the run's last error.
const QStringList ERROR_PREFIXES = {
    QStringLiteral("Permission denied"),
    QStringLiteral("Operation not permitted"),
    QStringLiteral("Failed to"),
    QStringLiteral("Unknown error"),
    QStringLiteral("Got inappropriate HTTP CONNECT response"),
    QStringLiteral("Reconnect failed"),
};

} // namespace

// The listeners open already here, because createCommand puts their port numbers on the command
// line. Each gets the process, against which it checks who is connecting. The signal connections
// made here serve every run of this object, not just the first.
OpenConnectManagementSocket::OpenConnectManagementSocket(OsAbstraction& os,
                                                         QSharedPointer<VpnInterface> vpnInterface,
                                                         VpnFrontend& frontend,
                                                         QSharedPointer<OpenConnectConnectionParameters> parameters,
                                                         QSharedPointer<OpenVpnLifeCycleHandler> handler)
    : m_os(os)
    , m_vpnInterface(std::move(vpnInterface))
    , m_frontend(frontend)
    , m_parameters(std::move(parameters))
    , m_cmdFd(m_process, QStringLiteral("Refused an OpenConnect command connection that is not from the started "
                                        "openconnect: "))
    , m_cmdFdWrite(m_process, QStringLiteral("Refused an OpenConnect status connection that is not from the started "
                                             "openconnect: "))
    , m_handler(std::move(handler))
    , m_remoteAddress(NOT_AVAILABLE)
    , m_localAddress(NOT_AVAILABLE)
    , m_routeMonitor(os, this)
{
    m_cmdFd.listen();
    m_cmdFdWrite.listen();
    // Nothing is expected on the status connection: without a line
    // handler its input is dropped.
    m_cmdFd.setLineHandler([this](QByteArray& line) { handleMessageFromOpenConnectCmdFdSocket(line); },
                           QStringLiteral("OpenConnect line longer than"));
    connect(&m_cmdFd, &EngineListener::accepted, this, &OpenConnectManagementSocket::connectionAccepted_cmd_fd);
    connect(&m_cmdFd, &EngineListener::closed, this, &OpenConnectManagementSocket::connectionClosed_cmd_fd);
    connect(&m_cmdFdWrite, &EngineListener::accepted, this,
            &OpenConnectManagementSocket::connectionAccepted_cmd_fd_write);
    connect(&m_process, &QProcess::errorOccurred, this, &OpenConnectManagementSocket::processError);
    connect(&m_process, &QProcess::finished, this, &OpenConnectManagementSocket::processFinished);
    connect(&m_process, &QProcess::readyReadStandardError, this, &OpenConnectManagementSocket::readStdErr);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &OpenConnectManagementSocket::readStdOut);
    connect(&m_statusTimer, &QTimer::timeout, this, &OpenConnectManagementSocket::statusRequest);
    // Starting a running timer begins its delay anew, so two starts within the delay give one
    // connected report.
    m_connectedStateTimer.setSingleShot(true);
    m_connectedStateTimer.setInterval(CONNECTED_STATE_DELAY_MS);
    connect(&m_connectedStateTimer, &QTimer::timeout, this, &OpenConnectManagementSocket::sendConnectedState);
    m_routeMonitor.start();
}

// Cuts the signals first, then frees the remotes this object owns, and stops the process last. A
// process still running is killed and waited for, but for five seconds at most.
OpenConnectManagementSocket::~OpenConnectManagementSocket()
{
    m_cmdFd.disconnect(this);
    m_cmdFdWrite.disconnect(this);
    // No slot of this object may run while the process is stopped below.
    m_process.disconnect(this);
    delete m_lastRemote;
    if (m_pendingRemote) {
        m_pendingRemote->disconnect(this);
        m_pendingRemote->deleteLater();
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

quint16 OpenConnectManagementSocket::commandPort() const
{
    return m_cmdFd.port();
}

quint16 OpenConnectManagementSocket::statusPort() const
{
    return m_cmdFdWrite.port();
}

std::unique_ptr<AbstractVpnCommand> OpenConnectManagementSocket::createCommand(const QString& host, int port,
                                                                               ServerSiteProperties::Protocol protocol)
{
    return std::make_unique<OpenConnectCommand>(m_os, host, port, protocol, commandPort(), statusPort(),
                                                 OpenConnectCommand::RECONNECT_TIMEOUT_SECONDS);
}

// ---- server choice and start ----

void OpenConnectManagementSocket::startVPN()
{
    // Options, addresses and the last error of the run before are cleared, so they cannot enter
    // this one.
    m_pushedOptions = PushedOptions();
    m_remoteAddress = NOT_AVAILABLE;
    m_localAddress = NOT_AVAILABLE;
    m_lastError.clear();
    m_fatalRaised = false;
    // The listeners closed when the previous run ended.
    m_cmdFd.listen();
    m_cmdFdWrite.listen();
    m_routeMonitor.start();

    dropPendingRemote();
    Remote* remote = m_parameters->getServerSite().getOpenConnectServer(m_parameters->getProtocol());
    m_pendingRemote = remote;
    m_pendingIsStart = true;
    // Connected before the handlers are asked, so that a release or an abort raised inside
    // onRemote is caught.
    connect(remote, &Remote::release, this, &OpenConnectManagementSocket::remoteLockRelease_onStart);
    connect(remote, &Remote::abort, this, &OpenConnectManagementSocket::remoteLockAbort);
    // This object's own lock is held while the handlers run and is given back last, so it stays on
    // the remote until they have been asked. If a handler aborts during the call, remoteLockAbort
    // has already cut the signals when release is called, and nothing is started.
    RemoteLock* own = remote->getRemoteLock();
    m_handler->onRemote(*remote);
    own->release();
}

// Builds the command from the remote as the handlers have left it, lets them add to it, starts it
// and reports the start. The order matters: start reads the arguments, so changes made in
// onOpenVpnPrepareArguments must come before it.
void OpenConnectManagementSocket::remoteLockRelease_onStart()
{
    if (!m_pendingRemote) {
        return;
    }
    Remote* remote = m_pendingRemote;
    const std::unique_ptr<AbstractVpnCommand> command = createCommand(
        remote->getHost(), remote->getPort(), ServerSiteProperties::protocolFromString(remote->getProtocol()));
    delete m_lastRemote;
    // A copy with the host the handlers chose, kept because the remote itself is dropped below;
    // reconnectVPN asks about this one.
    m_lastRemote = new Remote(remote->getHost(), remote->getPort(), remote->getProtocol());
    // Set before the start, so that a failure reported from within start can clear it again.
    m_runActive = true;
    m_handler->onOpenVpnPrepareArguments(*command);
    command->start(m_process);
    m_handler->onOpenVpnStarted(&m_process);
    if (m_pendingRemote == remote) {
        dropPendingRemote();
    }
}

// The answer is not passed to openconnect: the handlers have done their part in onRemote, and only
// the remote is left to drop.
void OpenConnectManagementSocket::remoteLockRelease_onReconnect()
{
    dropPendingRemote();
}

void OpenConnectManagementSocket::remoteLockAbort()
{
    qDebug() << "Remote Lock Abort";
    const bool beforeStart = m_pendingIsStart;
    dropPendingRemote();
    if (beforeStart) {
        // openconnect never ran, so no end of it will come: the run ends
        // here, as a start that failed does.
        qDebug() << "OpenConnect was not started";
        m_routeMonitor.stop();
        m_cmdFd.close();
        m_cmdFdWrite.close();
        m_handler->onOpenVpnFailedToStart();
        return;
    }
    sendSigTerm();
}

// Deletion is deferred because this can run inside a signal of that very remote, and because
// startVPN and reconnectVPN still release their own lock after the handlers return.
void OpenConnectManagementSocket::dropPendingRemote()
{
    if (m_pendingRemote) {
        // A late release or abort must not answer for a successor.
        m_pendingRemote->disconnect(this);
        m_pendingRemote->deleteLater();
        m_pendingRemote = nullptr;
    }
}

void OpenConnectManagementSocket::onOnline()
{
    reconnectVPN();
}

void OpenConnectManagementSocket::onOffline()
{
}

void OpenConnectManagementSocket::reconnect()
{
    reconnectVPN();
}

void OpenConnectManagementSocket::reconnectVPN()
{
    // One question at a time; without a last remote, no start has got as far as a command.
    if (m_pendingRemote || !m_lastRemote) {
        return;
    }
    // openconnect reconnects by itself; the handlers only learn of the
    // server again, for its host route and firewall rules.
    Remote* remote = new Remote(m_lastRemote->getHost(), m_lastRemote->getPort(), m_lastRemote->getProtocol());
    m_pendingRemote = remote;
    m_pendingIsStart = false;
    connect(remote, &Remote::release, this, &OpenConnectManagementSocket::remoteLockRelease_onReconnect);
    connect(remote, &Remote::abort, this, &OpenConnectManagementSocket::remoteLockAbort);
    RemoteLock* own = remote->getRemoteLock();
    m_handler->onRemote(*remote);
    own->release();
}

bool OpenConnectManagementSocket::isVPNRunning()
{
    return m_process.state() != QProcess::NotRunning;
}

// SIGTERM lets a connected openconnect end by its own means, which kill does not. Either way the
// end of a running process arrives later, through processFinished, so callers must not take the
// run as over when this returns.
void OpenConnectManagementSocket::sendSigTerm()
{
    qDebug() << "Send SigTerm to OpenConnect";
    // Before openconnect has connected it holds nothing to hand back.
    if (m_cmdFdConnected) {
        m_process.terminate();
    } else {
        m_process.kill();
    }
}

// ---- the two connections ----

void OpenConnectManagementSocket::connectionAccepted_cmd_fd()
{
    // Only the started openconnect gets here.
    m_cmdFdConnected = true;
    m_passwordRequestCount = 0;
    m_handler->onManagementSocketConnected();
}

void OpenConnectManagementSocket::connectionAccepted_cmd_fd_write()
{
    m_passwordRequestCount = 0;
}

void OpenConnectManagementSocket::connectionClosed_cmd_fd()
{
    m_handler->onManagementSocketDisconnected();
    // The flag must fall before the check below, which would otherwise return at once and leave
    // the end of the run unreported when the process has finished first.
    m_cmdFdConnected = false;
    notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
}

void OpenConnectManagementSocket::sendCommandToCmdFdSocket(const QString& text)
{
    send(m_cmdFd, text, "Warning: OpenConnect cmd_fd socket is null");
}

void OpenConnectManagementSocket::sendCommandToCmdFdWriteSocket(const QString& text)
{
    send(m_cmdFdWrite, text, "Warning: OpenConnect cmd_fd_write socket is null");
}

// Sends the text and one line feed; a text that already ends in one is followed by an empty line.
// Without a connection the text is dropped with a warning and not kept for later. The flush hands
// the bytes to the system now instead of at a later turn of the event loop.
void OpenConnectManagementSocket::send(const EngineListener& listener, const QString& text, const char* nullWarning)
{
    QTcpSocket* const connection = listener.connection();
    if (!connection) {
        qWarning() << nullWarning;
        return;
    }
    if (connection->write(text.toUtf8()) < 0 || connection->write("\n") < 0) {
        qWarning() << "Error in sending command to socket";
    }
    connection->flush();
}

void OpenConnectManagementSocket::statusRequest()
{
    sendCommandToCmdFdWriteSocket(QStringLiteral("s"));
}

// ---- the protocol ----

void OpenConnectManagementSocket::handleMessageFromOpenConnectCmdFdSocket(QByteArray& line)
{
    if (line.startsWith(">REQUEST_USERNAME")) {
        m_usernameRequested = true;
        credentialStep();
    } else if (line.startsWith(">REQUEST_PASSWORD")) {
        m_passwordRequested = true;
        credentialStep();
    } else if (line.startsWith(">REQUEST_TO_TRUST_CERTIFICATE")) {
        refuseCertificate();
    } else if (line.startsWith(">REQUEST_TRUSTED_CA_CERTIFICATES")) {
        sendTrustedCaCertificates();
    } else if (line.startsWith(">VPNC_SCRIPT_START")) {
        runScript();
    } else if (line.startsWith(">VPNINFO_PROGRESS")) {
        handleProgress(QString::fromUtf8(line.mid(PROGRESS_PAYLOAD_OFFSET)));
    } else {
        qDebug().noquote() << "unhandled message: " + QString::fromUtf8(line);
    }
}

// Answers a request from stored credentials, or asks the handlers for them once per connection. In
// a usual login the user name request finds nothing stored, sets the count to 1 and calls
// onPassword; sendUsernamePassword then stores both values and sends the name, and the password
// request is answered from the store. Sent values are cleared, so a further request finds none and
// a count of 1, which is taken as a refused login and ends the run.
void OpenConnectManagementSocket::credentialStep()
{
    if ((!m_username.isEmpty() && m_usernameRequested) || (!m_password.isEmpty() && m_passwordRequested)) {
        sendUsernameOrPasswordToManagementSocket();
    } else if (m_passwordRequestCount == 0) {
        m_passwordRequestCount = 1;
        m_handler->onPassword(0);
    } else {
        loginFailed();
        sendSigTerm();
    }
}

void OpenConnectManagementSocket::loginFailed()
{
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
        m_parameters, QStringLiteral("Login Failed. Please try to connect again."), QString()));
}

// May come before or after a request of openconnect: without an open request the values wait for
// credentialStep, otherwise the answer goes out at once.
void OpenConnectManagementSocket::sendUsernamePassword(const QString& username, const QString& password)
{
    // The account client reads them as they were given, before sanitizing.
    CredentialsStore::setUsernamePassword(username, password);
    m_username = username;
    m_password = password;
    if (m_usernameRequested || m_passwordRequested) {
        sendUsernameOrPasswordToManagementSocket();
    }
}

void OpenConnectManagementSocket::sendUsernameOrPasswordToManagementSocket()
{
    // One answer per request, the user name first.
    if (m_usernameRequested) {
        sendCommandToCmdFdSocket(escape(m_username, QStringLiteral("Username")) + QLatin1Char('\n'));
        m_username.clear();
        m_usernameRequested = false;
    } else if (m_passwordRequested) {
        sendCommandToCmdFdSocket(escape(m_password, QStringLiteral("Password")) + QLatin1Char('\n'));
        m_password.clear();
        m_passwordRequested = false;
    }
}

// Illegal characters do not stop the login: the log names only the label, not the value, and the
// cleaned text is sent.
QString OpenConnectManagementSocket::escape(const QString& text, const QString& label)
{
    const OpenConnectUsernamePasswordSanitizer sanitizer(text);
    if (sanitizer.containsIllegalChars()) {
        qDebug().noquote() << "Silently removing illegal characters from " + label;
    }
    return sanitizer.sanitiseEscape();
}

void OpenConnectManagementSocket::refuseCertificate()
{
    // openconnect asks only when the server's certificate is signed by
    // none of the system's CAs and the configuration's: trusting it anyway
    // would hand the credentials to whoever holds it.
    qWarning().noquote() << "Refusing the server certificate that could not be verified: " + m_serverCertificate;
    sendCommandToCmdFdSocket(QStringLiteral("no\n"));
    m_frontend.error(VpnFrontendErrorMessage::GetErrorMessage(
        m_parameters, QStringLiteral("The VPN server could not be verified."),
        QStringLiteral("Its certificate is not signed by an authority this application trusts, so the connection "
                       "was stopped.")));
    sendSigTerm();
}

// Sends the authorities as PEM text, line by line, without blank lines. Only what parses as a
// certificate is sent, since the PEM is written anew from the parsed objects. The end line follows
// in every case, also after an empty list, so the reader is told that no more will come.
void OpenConnectManagementSocket::sendTrustedCaCertificates()
{
    // Only what the signed checksum list vouches for.
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(
        SignedChecksums().loadVerified(SecureNetworkAccessManager::TRUSTED_CA_CERTIFICATES_FILE, TRUST_FILE_LIMIT),
        QSsl::Pem);
    qDebug() << "Trusted CAs handed to OpenConnect:" << authorities.size();
    for (const QSslCertificate& authority : authorities) {
        for (const QByteArray& line : authority.toPem().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                sendCommandToCmdFdSocket(QString::fromLatin1(line.trimmed()));
            }
        }
    }
    sendCommandToCmdFdSocket(TRUSTED_CAS_END);
}

// Runs the script with the options collected so far, so the environment lines must have come
// before this request. On success openconnect gets its answer first and the handlers get the same
// options after it; on failure the answer is followed by the stop.
void OpenConnectManagementSocket::runScript()
{
    if (runVpncScript(m_os, m_vpnInterface, m_parameters, m_frontend, m_pushedOptions)) {
        qDebug() << "VpncScript executed correctly.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_OK\n"));
        m_handler->onUp(m_pushedOptions);
    } else {
        qDebug() << "VpncScript failed.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_FAILED\n"));
        sendSigTerm();
    }
}

// Sorts one progress text by its beginning; the first match wins and an unknown text is only
// logged. Some texts just store a value that a later one needs, such as >REMOTEIP,
// >VPNC_SCRIPT_ENV and the DNS lines. Addresses are parsed before use, and a malformed one is
// ignored, which leaves the earlier value in place.
void OpenConnectManagementSocket::handleProgress(const QString& payload)
{
    static const QString SERVER_CERTIFICATE = QStringLiteral("--servercert");
    static const QString CONNECTED_TO_HTTPS = QStringLiteral("Connected to HTTPS on");
    static const QString DNS_UP_INIT = QStringLiteral(">DNS_UP INIT");
    static const QString DNS_UP_END = QStringLiteral(">DNS_UP END");
    static const QString SCRIPT_ENVIRONMENT = QStringLiteral(">VPNC_SCRIPT_ENV");
    static const QString REMOTE_IP = QStringLiteral(">REMOTEIP");
    static const QString CSTP_CONNECTED = QStringLiteral("CSTP connected");
    static const QString CSTP_CIPHERSUITE = QStringLiteral("CSTP Ciphersuite:");
    static const QString CONNECTED_AS = QStringLiteral("Connected as");
    static const QString DTLS_ESTABLISHED = QStringLiteral("Established DTLS connection");
    static const QString RECONNECTING = QStringLiteral(">RECONNECTING");
    static const QString STATISTICS = QStringLiteral(">VEKSTATS");
    static const QString FATAL = QStringLiteral(">VEKERR");
    static const QString RECONNECT_ATTEMPT_FAILED = QStringLiteral("Failed to reconnect to");
    static const QString AUTHENTICATION_FAILED =
        QStringLiteral("Got HTTP response: HTTP/1.1 401 Authentication failed");

    if (payload.startsWith(SERVER_CERTIFICATE)) {
        m_serverCertificate = rest(payload, SERVER_CERTIFICATE);
        qDebug().noquote() << "Server certificate: " + m_serverCertificate;
    } else if (payload.startsWith(CONNECTED_TO_HTTPS)) {
        m_handler->onState(OpenVpnStateConnecting());
        qDebug().noquote() << payload;
    } else if (payload.startsWith(DNS_UP_INIT)) {
        // Opens a DNS block: INIT marks the options as UP, the DNS lines add servers, and END
        // hands the options to the handlers only if that mark is set.
        m_pushedOptions.setUpDown(QStringLiteral("UP"));
    } else if (payload.startsWith(DNS_UP_END)) {
        if (m_pushedOptions.getUpDown() == QLatin1String("UP")) {
            qDebug() << "Push DNS from VPN";
            m_handler->onUp(m_pushedOptions);
        }
    } else if (payload.startsWith(QLatin1String(">DNS_0_UP"))) {
        // The texts count servers from 0, the options from 1: >DNS_0_UP fills foreign_option_1.
        addDnsServer(1, rest(payload, QStringLiteral(">DNS_0_UP")));
    } else if (payload.startsWith(QLatin1String(">DNS_1_UP"))) {
        addDnsServer(2, rest(payload, QStringLiteral(">DNS_1_UP")));
    } else if (payload.startsWith(QLatin1String(">DNS_2_UP"))) {
        addDnsServer(3, rest(payload, QStringLiteral(">DNS_2_UP")));
    } else if (payload.startsWith(SCRIPT_ENVIRONMENT)) {
        m_pushedOptions.addOption(rest(payload, SCRIPT_ENVIRONMENT).trimmed());
    } else if (payload.startsWith(REMOTE_IP)) {
        const QString address = rest(payload, REMOTE_IP).trimmed();
        if (TunnelAddress::address(address).isNull()) {
            qWarning().noquote() << "Ignoring a malformed server address of OpenConnect: " + address;
        } else {
            m_remoteAddress = address;
            qDebug().noquote() << "openconnectManagementsocket serveraddress " + m_remoteAddress;
        }
    } else if (payload.startsWith(CSTP_CONNECTED)) {
        qDebug().noquote() << payload;
        // One line of openconnect stands for a whole sequence of OpenVPN states, so the steps up
        // to the routes are reported in a row. The local address may still be n/a here.
        m_handler->onState(OpenVpnStateConnecting());
        m_handler->onState(OpenVpnStateWait());
        m_handler->onState(OpenVpnStateAuth());
        m_handler->onState(OpenVpnStateGetConfig());
        m_handler->onState(OpenVpnStateAssignIp(m_localAddress));
        m_handler->onState(OpenVpnStateAddRoutes());
        // While the address is unknown, the connected report waits for the Connected as line,
        // which starts the timer itself. On a later connect in the same run the address is still
        // known, so this start is enough without that line.
        if (m_localAddress != NOT_AVAILABLE) {
            m_connectedStateTimer.start();
        }
        m_statusTimer.start(STATUS_INTERVAL_MS);
    } else if (payload.startsWith(CSTP_CIPHERSUITE)) {
        qDebug().noquote() << payload;
        handleTlsCipher(payload);
    } else if (payload.startsWith(CONNECTED_AS)) {
        qDebug().noquote() << payload;
        const QString address = rest(payload, CONNECTED_AS).section(QLatin1Char(','), 0, 0).trimmed();
        if (TunnelAddress::ipv4(address).isNull()) {
            qWarning().noquote() << "Ignoring a malformed tunnel address of OpenConnect: " + address;
        } else {
            m_localAddress = address;
            m_connectedStateTimer.start();
        }
    } else if (payload.startsWith(DTLS_ESTABLISHED)) {
        qDebug().noquote() << payload;
        handleDtlsCipher(payload);
    } else if (payload.startsWith(RECONNECTING)) {
        qDebug().noquote() << payload;
        m_handler->onState(OpenVpnStateReconnecting(QString()));
    } else if (payload.startsWith(STATISTICS)) {
        // Received comes before sent: 1200,300 reports 1200 bytes received and 300 sent. Further
        // fields are ignored.
        const QStringList counters = rest(payload, STATISTICS).split(QLatin1Char(','));
        if (counters.size() < 2) {
            qDebug().noquote() << "Traffic counters without both counts, ignored: " + payload;
            return;
        }
        // Not a number counts as 0.
        const unsigned long long received = counters.at(0).trimmed().toULongLong();
        const unsigned long long sent = counters.at(1).trimmed().toULongLong();
        m_handler->onByteCount(ByteCount(received, sent));
    } else if (payload.startsWith(FATAL)) {
        const QString message = rest(payload, FATAL);
        m_fatalRaised = true;
        m_handler->onFatal(message);
        qDebug().noquote() << "Fatal: " + message;
    } else if (!payload.startsWith(RECONNECT_ATTEMPT_FAILED)
               && std::any_of(ERROR_PREFIXES.cbegin(), ERROR_PREFIXES.cend(),
                              [&](const QString& prefix) { return payload.startsWith(prefix); })) {
        // A newer error replaces an older one and is kept until the run ends, when it is raised as
        // fatal unless openconnect has sent a fatal message itself. A failed reconnect attempt is
        // excluded above, because its text also begins with Failed to and would otherwise be kept
        // as an error.
        m_lastError = payload;
        qDebug().noquote() << "Error: " + payload;
    } else if (payload.startsWith(AUTHENTICATION_FAILED)) {
        loginFailed();
    } else {
        qDebug().noquote() << "unhandled info progress: " + payload;
    }
}

void OpenConnectManagementSocket::addDnsServer(int option, const QString& value)
{
    const QString server = value.trimmed();
    if (server == NOT_AVAILABLE) {
        return;
    }
    // The servers become the computer's DNS servers.
    if (TunnelAddress::address(server).isNull()) {
        qWarning().noquote() << "Ignoring a malformed DNS server of OpenConnect: " + server;
        return;
    }
    m_pushedOptions.addOption(QStringLiteral("foreign_option_%1=DNS %2").arg(option).arg(server));
}

// "(TLS1.2)-(ECDHE-RSA)-(SHA256)-(AES-256-GCM)" gives TLSv1.2 and
// ECDHE-AES-256-GCM; a description with fewer pieces gives nothing.
void OpenConnectManagementSocket::handleTlsCipher(const QString& payload)
{
    // The last word is split at its hyphens into seven pieces: (TLS1.2), (ECDHE, RSA), (SHA256),
    // (AES, 256 and GCM). Characters 4 to 6 of the first are 1.2; pieces 1, 4, 5 and 6, without
    // their brackets, make the cipher name. The size check keeps these positions in range.
    const QStringList pieces = payload.trimmed().split(QLatin1Char(' ')).last().split(QLatin1Char('-'));
    if (pieces.size() < 7 || pieces.at(0).size() < 7) {
        qDebug().noquote() << "Cipher description not understood: " + payload;
        return;
    }
    const QString version = QStringLiteral("TLSv") + pieces.at(0).mid(4, 3);
    const QString cipher = pieces.at(1).mid(1) + QLatin1Char('-') + pieces.at(4).mid(1) + QLatin1Char('-')
        + pieces.at(5) + QLatin1Char('-') + pieces.at(6).chopped(qMin<qsizetype>(1, pieces.at(6).size()));
    m_handler->onTlsCipher(version, cipher);
}

// "... Ciphersuite (DTLS1.2)-(PSK)-(AES-256-GCM)." gives DTLSv1.2 and
// AES-256-GCM; a description with fewer pieces gives nothing.
void OpenConnectManagementSocket::handleDtlsCipher(const QString& payload)
{
    // Here the split gives five pieces: (DTLS1.2), (PSK), (AES, 256 and GCM). with the full stop
    // attached. The version starts one character later than in the TLS text, and two characters,
    // the bracket and the full stop, are cut from the end.
    const QStringList pieces = payload.trimmed().split(QLatin1Char(' ')).last().split(QLatin1Char('-'));
    if (pieces.size() < 5 || pieces.at(0).size() < 8) {
        qDebug().noquote() << "Cipher description not understood: " + payload;
        return;
    }
    const QString version = QStringLiteral("DTLSv") + pieces.at(0).mid(5, 3);
    const QString cipher = pieces.at(2).mid(1) + QLatin1Char('-') + pieces.at(3) + QLatin1Char('-')
        + pieces.at(4).chopped(qMin<qsizetype>(2, pieces.at(4).size()));
    m_handler->onDtlsCipher(version, cipher);
}

// Runs one delay after the last start of the timer and reads both addresses only then, so a
// >REMOTEIP line that arrives within the delay is still used. If none has come, the remote address
// is n/a.
void OpenConnectManagementSocket::sendConnectedState()
{
    m_handler->onState(OpenVpnStateConnected(QString(), m_localAddress, m_remoteAddress));
}

// ---- the process ----

void OpenConnectManagementSocket::processError(QProcess::ProcessError error)
{
    // A crash needs nothing here, since QProcess then emits finished as well.
    if (EngineProcessLog::failedToStart(error)) {
        // No end follows a start that never happened.
        m_runActive = false;
        m_handler->onOpenVpnFailedToStart();
    }
}

// The cleanup runs before the end can be reported, so the handlers hear of the end after it. If
// the command connection is still open, the report waits for connectionClosed_cmd_fd.
void OpenConnectManagementSocket::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    EngineProcessLog::finished(exitCode, exitStatus);
    runVpncScriptCleanup();
    notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
}

// Uses the same script routine and options as the run itself, with the reason disconnect added. A
// failure is only logged here, because the process has ended and there is nothing left to stop.
void OpenConnectManagementSocket::runVpncScriptCleanup()
{
    qDebug() << "running VpncScript Cleanup";
    m_pushedOptions.addOption(QStringLiteral("reason=disconnect"));
    if (runVpncScript(m_os, m_vpnInterface, m_parameters, m_frontend, m_pushedOptions)) {
        qDebug() << "VpncScript Cleanup executed correctly.";
    } else {
        qDebug() << "VpncScript Cleanup failed.";
    }
}

// Called when the process finishes and when the command connection closes; the call that comes
// second passes the check. If openconnect never connected, the end of the process is enough.
// Output still waiting is logged first, on every call. m_runActive is cleared before the other
// steps, so a further call set off by them returns early.
void OpenConnectManagementSocket::notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed()
{
    readStdOut();
    readStdErr();
    if (m_cmdFdConnected || m_process.state() != QProcess::NotRunning || !m_runActive) {
        return;
    }
    m_runActive = false;
    m_statusTimer.stop();
    m_connectedStateTimer.stop();
    m_routeMonitor.stop();
    // Nobody is to connect to a run that has ended.
    m_cmdFd.close();
    m_cmdFdWrite.close();
    if (!m_lastError.isEmpty() && !m_fatalRaised) {
        m_handler->onFatal(m_lastError);
    } else if (!m_lastError.isEmpty()) {
        qDebug().noquote() << "Already reported this run, not raised again: " + m_lastError;
    }
    EngineProcessLog::terminated(m_process);
    m_handler->onOpenVpnTerminated();
}

// Each complete line is logged by itself, and a rest without a line feed follows at once instead
// of waiting for more output. The text a, line feed, b gives two entries; a with a final line feed
// gives one, with no empty entry after it.
void OpenConnectManagementSocket::logOutput(const char* prefix, const QByteArray& output)
{
    const qsizetype lastLineFeed = output.lastIndexOf('\n');
    if (lastLineFeed >= 0) {
        for (const QByteArray& line : output.left(lastLineFeed).split('\n')) {
            qDebug().noquote() << prefix + QString::fromUtf8(line.trimmed());
        }
    }
    if (lastLineFeed + 1 < output.size()) {
        qDebug().noquote() << prefix + QString::fromUtf8(output.mid(lastLineFeed + 1).trimmed());
    }
}

// Reading empties the buffer, so the call from the end check logs only what has not been logged
// yet.
void OpenConnectManagementSocket::readStdErr()
{
    const QByteArray output = m_process.readAllStandardError();
    if (!output.isEmpty()) {
        logOutput("OPENCONNECT STDERR: ", output);
    }
}

void OpenConnectManagementSocket::readStdOut()
{
    const QByteArray output = m_process.readAllStandardOutput();
    if (!output.isEmpty()) {
        logOutput("OPENCONNECT STDOUT: ", output);
    }
}
