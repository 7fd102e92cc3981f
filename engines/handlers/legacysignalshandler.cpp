/*
 * Passes tunnel events on to the front end and carries out the system steps that go with them.
 * CONNECTED may disable the default routes, then starts the two update checks and the user's
 * script. Both ways the program can end meet in programEnded, which undoes the routes, tears down
 * the tun device and reports last. The settings are read anew at each event, so a change made
 * during a connection counts from the next event on.
 */
#include "legacysignalshandler.h"

#include "config/backendsettings.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/bytecount.h"
#include "messaging/vpnfrontend.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnterminationreport.h"
#include "platform/macos/fireandforgetprocess.h"
#include "platform/macos/osabstraction.h"
#include "web/lifecycleclient.h"

#include <QDebug>

const QString LegacySignalsHandler::SUPPRESSED_AUTH_READ_FAILURE
    = QStringLiteral("ERROR: could not read Auth username/password/ok/string from management interface");
const QString LegacySignalsHandler::SUPPRESSED_BLOCKING_DNS_FAILURE = QStringLiteral("Blocking DNS failed!");

LegacySignalsHandler::LegacySignalsHandler(VpnFrontend& frontend, OsAbstraction& os,
                                           QNetworkAccessManager* networkAccessManager,
                                           LifeCycleClient& lifeCycleClient, WebConfigSource& webConfigSource,
                                           QSharedPointer<ConnectionParameters> connectionParameters,
                                           std::function<void(QString, QString)> errorSender)
    : m_frontend(frontend)
    , m_os(os)
    , m_networkAccessManager(networkAccessManager)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_connectionParameters(std::move(connectionParameters))
    , m_errorSender(std::move(errorSender))
{
}

void LegacySignalsHandler::onByteCount(const ByteCount& byteCount)
{
    m_frontend.byteCount(byteCount);
}

void LegacySignalsHandler::onState(const OpenVpnGenericState& state)
{
    dispatch(state);
}

void LegacySignalsHandler::on(const OpenVpnStateConnected&)
{
    const BackendSettings settings;
    if (settings.preventWebRtcLeak()) {
        m_os.disableDefaultRoutes();
    }
    // Every CONNECTED asks again: a reconnect may come after a long time.
    m_lifeCycleClient.checkVersion();
    m_webConfigSource.checkForUpdate();
    // Reached at every CONNECTED, so the script is started again after each reconnect.
    if (settings.executeAfterConnectScript()) {
        FireAndForgetProcess::execute(QStringLiteral("After Connect Script"), settings.externalProcessTimeout(),
                                      settings.pathToAfterConnectScript(), m_errorSender);
    }
}

void LegacySignalsHandler::onOpenVpnTerminated()
{
    programEnded(false);
}

void LegacySignalsHandler::onOpenVpnFailedToStart()
{
    programEnded(true);
}

void LegacySignalsHandler::programEnded(bool failedToStart)
{
    const BackendSettings settings;
    // This can run without an earlier disableDefaultRoutes, as after a failed start, and a second
    // time after onFatal, so enableDefaultRoutes has to bear both.
    if (settings.preventWebRtcLeak()) {
        m_os.enableDefaultRoutes();
    }
    m_os.tearDownTun();
    if (settings.executeAfterDisconnectScript()) {
        FireAndForgetProcess::execute(QStringLiteral("After Disconnect Script"), settings.externalProcessTimeout(),
                                      settings.pathToAfterDisconnectScript(), m_errorSender);
    }
    const VpnTerminationReport report(m_connectionParameters);
    // Both endings send the same report apart from the flag, which tells the front end that the
    // program never ran.
    m_frontend.vpnTerminated(failedToStart ? report.withFailedToStartFlag() : report);
}

void LegacySignalsHandler::onFatal(const QString& message)
{
    // The whole text is compared, so a message that differs by one character is shown to the user
    // as a fatal error. A suppressed message also leaves the routes as they are.
    if (message == SUPPRESSED_AUTH_READ_FAILURE || message == SUPPRESSED_BLOCKING_DNS_FAILURE) {
        qDebug().noquote() << message;
        return;
    }
    {
        const BackendSettings settings;
        if (settings.preventWebRtcLeak()) {
            m_os.enableDefaultRoutes();
        }
    }
    // Only the error is reported here: the tun device and the after-disconnect script wait until
    // the program's end reaches programEnded.
    m_frontend.fatalError(VpnFrontendErrorMessage::GetVpnFatalErrorMessage(m_connectionParameters, message));
}
