/*
 * Runs the back end and the front end of the application in one process, joined by a transport
 * picked at start-up: direct calls, serialized messages with a recorder, or a web socket on the
 * local host. The constructor builds the services that both ends share, and they live as long as
 * this object. The setters only store choices, so they have to be called before run(), which reads
 * them once. run() then goes in a fixed order: transport, server negotiation, back end, client
 * connection, client negotiation, front end. Trouble with writing the preference file is turned
 * into a question to the user.
 */
#include "halvorenmainrunnable.h"

#include "app/halvorenfrontendrunnable.h"
#include "app/quitapplicationexception.h"
#include "app/runnableexception.h"
#include "app/vpnbackendrunnable.h"
#include "backend/dnsstack.h"
#include "buildconfig.h"
#include "buildkeys.h"
#include "config/webconfigsource.h"
#include "engines/handlers/halvorenapiclienthandler.h"
#include "engines/openvpn/handlerlist.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/directclientimpl.h"
#include "messaging/directserverimpl.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/recordmessages.h"
#include "messaging/serializingclientimpl.h"
#include "messaging/serializingserverimpl.h"
#include "messaging/websocketclientimpl.h"
#include "messaging/websocketserverimpl.h"
#include "model/guisettings.h"
#include "model/semver.h"
#include "platform/macos/osabstraction.h"
#include "platform/macos/osabstractionfactory.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/securenetworkaccessmanager.h"
#include "web/whatismyip.h"
#include "web/whatismylocation.h"

#include <QDebug>
#include <QHostAddress>

#include <utility>

const QString HalvorenMainRunnable::APPLICATION_NAME = QStringLiteral("HalvorenDesktop");
const QString HalvorenMainRunnable::WEBSOCKET_SERVER_NAME = QStringLiteral("HalvorenService");

namespace {
// The build macro has to be a bare host as a string literal, with no scheme and no trailing slash:
// the scheme is put in front here and the callers append paths that begin with a slash.
QString updateHost()
{
    return QStringLiteral("https://") + QStringLiteral(HALVOREN_UPDATE_HOST);
}
} // namespace

SemVer HalvorenMainRunnable::programVersion()
{
    return SemVer(QStringLiteral(HALVOREN_VERSION));
}

QString HalvorenMainRunnable::versionCheckUrl()
{
    return updateHost() + QStringLiteral("/lifecycle/");
}

QString HalvorenMainRunnable::configurationUrl(bool testEnvironment)
{
    return updateHost() + (testEnvironment ? QStringLiteral("/test/Config/default.txt")
                                           : QStringLiteral("/Config/default.txt"));
}

QString HalvorenMainRunnable::locationUrl()
{
    return updateHost() + QStringLiteral("/cgi-bin/whatismylocation.pl");
}

QString HalvorenMainRunnable::publicAddressUrl()
{
    return updateHost() + QStringLiteral("/cgi-bin/whatismyip.pl");
}

// Unlike the other addresses, this one is built on the website host, not on updateHost().
QString HalvorenMainRunnable::accountUrl()
{
    return QStringLiteral("https://") + QStringLiteral(HALVOREN_WEBSITE_HOST) + QStringLiteral("/queryuser.php");
}

// Members are initialized in the order in which the class declares them, not in the order of this
// list. m_os must therefore be declared before m_dnsStack, and m_networkAccessManager before the
// clients that take its pointer.
HalvorenMainRunnable::HalvorenMainRunnable(bool testEnvironment)
    : m_os(OsAbstractionFactory::create())
    , m_dnsStack(new DnsStack(*m_os))
    , m_networkAccessManager(new SecureNetworkAccessManager)
    , m_lifeCycleClient(new LifeCycleClient(m_networkAccessManager.get(), APPLICATION_NAME, programVersion(),
                                            versionCheckUrl(), QStringLiteral(HALVOREN_VERSION_CHECKSUM_SALT),
                                            QString()))
    , m_testEnvironment(testEnvironment)
    , m_webConfigSource(new WebConfigSource(m_networkAccessManager.get(), APPLICATION_NAME, programVersion(),
                                            configurationUrl(testEnvironment)))
    , m_whatIsMyLocation(
          new WhatIsMyLocation(m_networkAccessManager.get(), APPLICATION_NAME, programVersion(), locationUrl()))
    , m_whatIsMyIp(new WhatIsMyIp(m_networkAccessManager.get(), APPLICATION_NAME, programVersion(),
                                  publicAddressUrl()))
    , m_apiClient(new HalvorenAPIClient(accountUrl(), m_networkAccessManager.get(), APPLICATION_NAME,
                                        QStringLiteral(HALVOREN_VERSION)))
    , m_handlers(new HandlerList)
{
    // Every connection of the process keeps the account data fresh while it
    // is up.
    m_handlers->add(QSharedPointer<HalvorenAPIClientHandler>::create(*m_apiClient));
}

// The handler is held statically and captures this object, so it is cleared here. Otherwise a save
// that fails after destruction would call into a dead object.
HalvorenMainRunnable::~HalvorenMainRunnable()
{
    Settings::setSaveFailureHandler({});
}

void HalvorenMainRunnable::setMultiWindows()
{
    m_multiWindows = true;
}

// Port 0 lets the server choose a free port. If a recording is requested as well, the web socket
// wins and nothing is recorded.
void HalvorenMainRunnable::setWebSocket(quint16 port)
{
    m_webSocket = true;
    m_webSocketPort = port;
}

void HalvorenMainRunnable::setRecordSession(const QString& file)
{
    m_recordSession = true;
    m_traceFile = file;
}

void HalvorenMainRunnable::checkIfPreferenceFileIsWritable()
{
    bool writable = true;
    {
        // The inner scope ends this GuiSettings before askToRepairPreferenceFile() creates its
        // own, so the two never exist side by side.
        GuiSettings settings;
        qDebug().noquote() << "Configfile stored in:" << settings.fileName();
        writable = settings.isPreferenceFileWritable();
    }
    if (!writable) {
        qDebug() << "The config file is not writable!";
        // Marks the problem as told, so that the handler installed below stays silent for the rest
        // of the run.
        m_preferenceProblemTold = true;
        askToRepairPreferenceFile();
    }
    // A save that does not land later in the run is told the same way, once
    // a run. From the event loop: a save may fail deep inside any other
    // work, where a modal box must not run.
    Settings::setSaveFailureHandler([this](const QString&) {
        // exchange() returns the old value and sets the flag at once. The first failure sees false
        // and goes on, the second sees true and returns, even when the first notice is still
        // waiting in the event loop.
        if (std::exchange(m_preferenceProblemTold, true)) {
            return;
        }
        // m_saveFailureNotice is the context of the queued call: if it is destroyed before the
        // event loop gets there, Qt drops the call and the captured pointer is not used.
        QMetaObject::invokeMethod(
            &m_saveFailureNotice,
            [this]() {
                qDebug() << "A save of the preferences did not land!";
                askToRepairPreferenceFile();
            },
            Qt::QueuedConnection);
    });
}

void HalvorenMainRunnable::askToRepairPreferenceFile()
{
    GuiSettings settings;
    NullEventMessageCloser closer;
    const int answer = MessageBoxFactory::getInstance()->execMessageBox(
        nullptr,
        QStringLiteral("Halvoren is not able to write its preferences.\nPlease check the writable permissions of "
                       "your config file:\n")
            + settings.fileName(),
        QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::QUESTION,
        QStringLiteral("Do you want Halvoren try to fix it?"), QString(), QMessageBox::No, 0, &closer);
    // Any answer but Yes, including a box that was closed without a choice, leaves the file as it
    // is.
    if (answer != QMessageBox::Yes) {
        qDebug() << "Default action: the user will check the preference file permission";
        return;
    }
    qDebug() << "Try to recover the preference file writable permission";
    // A successful repair is silent; only a failed one brings up a second box.
    if (!settings.recoverPreferenceFilePermission()) {
        MessageBoxFactory::getInstance()->execMessageBox(nullptr, QStringLiteral("The recovery process failed."),
                                                         QMessageBox::Ok, 0, QString(), QString(),
                                                         QMessageBox::NoButton, 0, &closer);
    }
}

// Returns the result of the front end's run(). A failed negotiation leaves by exception instead,
// and the locals are then released in reverse order of their declaration.
int HalvorenMainRunnable::run()
{
    // The factories are declared first because the transport ends take them by reference and must
    // be gone before them.
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;

    // The server end serves the back end, the client end the front end.
    std::unique_ptr<MessagePassingServer> server;
    std::unique_ptr<MessagePassingClient> client;
    // Declared after both ends, so it is destroyed before the server and client whose pointers it
    // receives.
    std::unique_ptr<RecordMessages> recorder;
    // A second, non-owning pointer to the object in client. It stays null for the other
    // transports, and the wiring near the end tests for that.
    WebSocketClientImpl* webSocketClient = nullptr;
    if (m_webSocket) {
        auto* webSocketServer = new WebSocketServerImpl(WEBSOCKET_SERVER_NAME, QWebSocketServer::NonSecureMode,
                                                        QHostAddress::LocalHost, m_webSocketPort, false,
                                                        frontendFactory, backendFactory);
        server.reset(webSocketServer);
        // With port 0 the server took a free one: the client goes there.
        webSocketClient = new WebSocketClientImpl(frontendFactory, backendFactory, QHostAddress::LocalHost,
                                                  webSocketServer->serverPort(),
                                                  WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC,
                                                  QWebSocketServer::NonSecureMode);
        client.reset(webSocketClient);
    } else if (m_recordSession) {
        auto* serializingServer = new SerializingServerImpl(frontendFactory, backendFactory);
        server.reset(serializingServer);
        // The client takes the server itself, so messages are serialized but do not leave the
        // process. The server has to exist first.
        auto* serializingClient = new SerializingClientImpl(frontendFactory, *serializingServer, backendFactory);
        client.reset(serializingClient);
        recorder.reset(new RecordMessages(serializingServer, serializingClient, m_traceFile));
    } else {
        auto* directServer = new DirectServerImpl;
        server.reset(directServer);
        client.reset(new DirectClientImpl(*directServer));
    }

    if (!m_negotiator.negotiateServerSide()) {
        throw QuitApplicationException(
            QStringLiteral("Error: server negotiation failed. Please check the log for more details"), 0);
    }

    // The preference check is handed over as a callback, not called here. The lambda captures this
    // object, which outlives the local back end.
    VpnBackendRunnable backendRunnable(
        *server, *m_dnsStack, *m_os, m_networkAccessManager.get(), *m_lifeCycleClient, m_testEnvironment, *m_webConfigSource,
        *m_whatIsMyIp, [this]() { checkIfPreferenceFileIsWritable(); }, []() {}, m_handlers, *m_apiClient);
    // Connected before the back end starts, so an exit request raised during its start already
    // reaches it. The front end gets its own connection once it exists.
    QObject::connect(&m_negotiator, &ClientServerNegotiator::exitApplication, &backendRunnable,
                     &VpnBackendRunnable::onExitApplication);
    backendRunnable.runWithoutExec();

    // The client connects only after runWithoutExec() has returned, so the back end is already set
    // up on the server when the first messages can arrive.
    client->connect();
    if (!m_negotiator.negotiateClientSide()) {
        throw RunnableException(
            QStringLiteral("Error: client negotiation failed. Please check the log for more details"),
            RunnableException::RUNNABLE_EXCEPTION_CLIENT_NEGOTIATION_FAILED);
    }

    // Declared last, so it is destroyed before the back end and the transport it refers to.
    HalvorenFrontendRunnable frontendRunnable(*client, *m_os, *m_dnsStack, m_networkAccessManager.get(),
                                              *m_lifeCycleClient, *m_webConfigSource, *m_whatIsMyLocation,
                                              *m_whatIsMyIp, *m_apiClient);
    if (m_multiWindows) {
        frontendRunnable.setMultiWindows();
    }
    QObject::connect(&m_negotiator, &ClientServerNegotiator::exitApplication, &frontendRunnable,
                     &HalvorenFrontendRunnable::onExitApplication);
    // Both signals lead to the same slot, so one broken connection may call onTransportLost() more
    // than once.
    if (webSocketClient != nullptr) {
        QObject::connect(webSocketClient, &WebSocketClientImpl::disconnected, &frontendRunnable,
                         &HalvorenFrontendRunnable::onTransportLost);
        QObject::connect(webSocketClient, &WebSocketClientImpl::errorReceived, &frontendRunnable,
                         &HalvorenFrontendRunnable::onTransportLost);
    }
    return frontendRunnable.run();
}
