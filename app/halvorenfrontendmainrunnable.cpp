/*
 * Runs the GUI front end against a back end in another process. The constructor builds the
 * platform layer and the web clients, run() opens a WebSocket client and hands everything by
 * reference to a HalvorenFrontendRunnable, whose event loop then runs. Signals of the socket end
 * in tellAndQuit(), which shows one message box and then starts the normal exit. m_frontend is set
 * only while that front end exists, and m_connected and m_quitting decide which box appears and
 * that it appears once.
 */
#include "halvorenfrontendmainrunnable.h"

#include "app/halvorenfrontendrunnable.h"
#include "app/halvorenmainrunnable.h"
#include "backend/dnsstack.h"
#include "buildconfig.h"
#include "buildkeys.h"
#include "config/webconfigsource.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "messaging/backendmessagefactory.h"
#include "messaging/frontendmessagefactory.h"
#include "messaging/websocketclientimpl.h"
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
#include <QMessageBox>

const QString HalvorenFrontendMainRunnable::DISCONNECTED_TEXT = QStringLiteral("Halvoren Service was disconnected.");
const QString HalvorenFrontendMainRunnable::DISCONNECTED_TITLE = QStringLiteral("Halvoren disconnected");
const QString HalvorenFrontendMainRunnable::ERROR_TEXT = QStringLiteral("Connection error with Halvoren Service.");
const QString HalvorenFrontendMainRunnable::ERROR_INFORMATIVE_TEXT = QStringLiteral("See the log for more details.");
const QString HalvorenFrontendMainRunnable::ERROR_TITLE = QStringLiteral("Halvoren error");

// Members are initialised in the order the header declares them, and later ones use earlier ones:
// the DNS stack needs m_os, and the web clients take the raw pointer of the network access
// manager. Keep that order when adding a member. Here testEnvironment changes only the
// configuration address.
HalvorenFrontendMainRunnable::HalvorenFrontendMainRunnable(const QHostAddress& address, quint16 port,
                                                           bool testEnvironment)
    : m_address(address)
    , m_port(port)
    , m_testEnvironment(testEnvironment)
    , m_os(OsAbstractionFactory::create())
    , m_dnsStack(new DnsStack(*m_os))
    , m_networkAccessManager(new SecureNetworkAccessManager)
    , m_lifeCycleClient(new LifeCycleClient(m_networkAccessManager.get(), HalvorenMainRunnable::APPLICATION_NAME,
                                            HalvorenMainRunnable::programVersion(), HalvorenMainRunnable::versionCheckUrl(),
                                            QStringLiteral(HALVOREN_VERSION_CHECKSUM_SALT), QString()))
    , m_webConfigSource(new WebConfigSource(m_networkAccessManager.get(), HalvorenMainRunnable::APPLICATION_NAME,
                                            HalvorenMainRunnable::programVersion(), HalvorenMainRunnable::configurationUrl(testEnvironment)))
    , m_whatIsMyLocation(new WhatIsMyLocation(m_networkAccessManager.get(), HalvorenMainRunnable::APPLICATION_NAME,
                                              HalvorenMainRunnable::programVersion(), HalvorenMainRunnable::locationUrl()))
    , m_whatIsMyIp(new WhatIsMyIp(m_networkAccessManager.get(), HalvorenMainRunnable::APPLICATION_NAME,
                                  HalvorenMainRunnable::programVersion(), HalvorenMainRunnable::publicAddressUrl()))
    , m_apiClient(new HalvorenAPIClient(HalvorenMainRunnable::accountUrl(), m_networkAccessManager.get(),
                                        HalvorenMainRunnable::APPLICATION_NAME, QStringLiteral(HALVOREN_VERSION)))
{
    // Done here so that the GUI settings are migrated before run() starts a front end that reads
    // them.
    GuiSettings().guiMigrate();
}

// Defined here, where the forward-declared types are complete, since unique_ptr needs that to
// delete them. The web clients go before the network access manager whose pointer they were given.
HalvorenFrontendMainRunnable::~HalvorenFrontendMainRunnable()
{
    // The reverse of the construction order.
    m_apiClient.reset();
    m_whatIsMyIp.reset();
    m_whatIsMyLocation.reset();
    m_webConfigSource.reset();
    m_lifeCycleClient.reset();
    m_networkAccessManager.reset();
    m_dnsStack.reset();
    m_os.reset();
}

int HalvorenFrontendMainRunnable::run()
{
    // Both factories are declared before the client that is given them, so they outlive it.
    FrontendMessageFactory frontendFactory;
    BackendMessageFactory backendFactory;
    // The back end serves plain ws:// on its loopback address; the client
    // presents the back end's access token on that port.
    std::unique_ptr<WebSocketClientImpl> client(
        new WebSocketClientImpl(frontendFactory, backendFactory, m_address, m_port,
                                WebSocketClientImpl::CONNECTION_TIMEOUT_MSEC, QWebSocketServer::NonSecureMode));
    client->connect();

    // The inner block destroys the front end before the client is reset, because the front end
    // works on a reference to it.
    int result = 0;
    {
        HalvorenFrontendRunnable frontend(*client, *m_os, *m_dnsStack, m_networkAccessManager.get(),
                                          *m_lifeCycleClient, *m_webConfigSource, *m_whatIsMyLocation, *m_whatIsMyIp,
                                          *m_apiClient);
        m_frontend = &frontend;
        // Never set back to false: once the socket has opened, a later close counts as losing the
        // back end.
        QObject::connect(client.get(), &WebSocketClientImpl::connected, client.get(), [this]() { m_connected = true; });
        QObject::connect(client.get(), &WebSocketClientImpl::disconnected, client.get(), [this]() {
            // A refused connection closes the socket before its error
            // arrives: that is a connection error, not a lost back end.
            if (m_connected) {
                tellAndQuit(DISCONNECTED_TEXT, QString(), DISCONNECTED_TITLE);
            } else {
                tellAndQuit(ERROR_TEXT, ERROR_INFORMATIVE_TEXT, ERROR_TITLE);
            }
        });
        // When a running back end is killed, this handler shows the disconnected box, and the
        // close that follows finds m_quitting set. When the connection is refused, m_connected is
        // still false and the connection error is shown.
        QObject::connect(client.get(), &WebSocketClientImpl::errorReceived, client.get(), [this](int error) {
            // A back end that ends without closing the socket (killed,
            // crashed, replaced by its clean-up run) is seen as the peer
            // closing, reported as an error just before the disconnection:
            // that is a lost back end, not a connection error.
            if (m_connected && error == int(QAbstractSocket::RemoteHostClosedError)) {
                tellAndQuit(DISCONNECTED_TEXT, QString(), DISCONNECTED_TITLE);
            } else {
                tellAndQuit(ERROR_TEXT, ERROR_INFORMATIVE_TEXT, ERROR_TITLE);
            }
        });
        // Blocks until the application quits; the handlers above run inside its event loop.
        result = frontend.run();
        m_frontend = nullptr;
        // No box once the front end is gone.
        QObject::disconnect(client.get(), nullptr, client.get(), nullptr);
    }
    client.reset();
    return result;
}

void HalvorenFrontendMainRunnable::tellAndQuit(const QString& text, const QString& informativeText,
                                               const QString& title)
{
    // exec() below runs a nested event loop in which further socket signals can arrive; this check
    // stops them from opening a second box.
    if (m_frontend == nullptr || m_quitting) {
        return;
    }
    m_quitting = true;
    qDebug().noquote() << "Front end alone:" << text;
    // A quit waiting for the remote back end's disconnected state waits no
    // longer: that state will never come.
    m_frontend->onTransportLost();
    // Declared before the box, which is given its address, so that it is destroyed after this
    // reference to the box.
    NullEventMessageCloser closer;
    const QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBox(
        nullptr, text, QMessageBox::Ok, MessageBoxFactory::CRITICAL, informativeText, title, QMessageBox::NoButton, 0,
        &closer);
    box->exec();
    if (m_frontend != nullptr) {
        m_frontend->onExitApplication();
    }
}
