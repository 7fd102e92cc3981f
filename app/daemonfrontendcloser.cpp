/*
 * Follows the VPN state through back-end messages and carries out the quit. Quitting may ask
 * first, then hides the window, stops an active VPN and waits in a nested event loop. A
 * disconnected state, the termination, a lost transport or the time-out ends that wait, each
 * through endStopWait(). Only then are the front ends released and the main loop ended. The
 * remaining callbacks just log.
 */
#include "daemonfrontendcloser.h"

#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "messaging/advertisementmessage.h"
#include "messaging/connectedstate.h"
#include "messaging/disconnectedstate.h"
#include "messaging/passwordrequestmessage.h"
#include "messaging/vpnbackend.h"
#include "messaging/vpnfrontenddispatcher.h"
#include "messaging/vpnfrontenderrormessage.h"
#include "messaging/vpnstartupprogress.h"
#include "model/guisettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

const QString DaemonFrontendCloser::STILL_ACTIVE_TEXT = QStringLiteral("Halvoren is still active.");
const QString DaemonFrontendCloser::STILL_ACTIVE_INFORMATIVE_TEXT = QStringLiteral("Do you really want to quit?");
// 30 seconds; setQuitWaitTimeout() replaces it for a single object.
const int DaemonFrontendCloser::QUIT_WAIT_TIMEOUT_MSEC = 30000;

DaemonFrontendCloser::DaemonFrontendCloser(VpnBackend& backend, VpnFrontendDispatcher& dispatcher,
                                           const QString& text, const QString& informativeText)
    : m_backend(backend)
    , m_dispatcher(dispatcher)
    , m_text(text)
    , m_informativeText(informativeText)
    , m_quitWaitTimeoutMsec(QUIT_WAIT_TIMEOUT_MSEC)
{
}

DaemonFrontendCloser::~DaemonFrontendCloser() = default;

void DaemonFrontendCloser::onAskAndExitApplication(QWidget* parent)
{
    // The setting is read anew at each request, and only while a VPN is active, so a change counts
    // from the next quit on.
    const bool ask = m_vpnActive && GuiSettings().stillActiveWarningEnable();
    if (!ask) {
        quitSteps(parent);
        return;
    }
    // Only the first callback quits. quitSteps() tests m_vpnActive again, so a VPN that ended
    // while the box was open is not stopped a second time.
    NullEventMessageCloser closer;
    MessageBoxFactory::getInstance()->execMessageBox_YesNo(
        parent, m_text, [this, parent]() { quitSteps(parent); }, []() {}, QMessageBox::No,
        MessageBoxFactory::QUESTION, m_informativeText, QString(), 0, &closer);
}

void DaemonFrontendCloser::quitSteps(QWidget* parent)
{
    if (parent != nullptr) {
        parent->hide();
    }
    if (m_vpnActive) {
        waitForStop();
    }
    // Releases every front end, this one too: nothing of ours is touched
    // after it.
    m_dispatcher.clear();
    // A static call, which needs nothing of this object.
    QCoreApplication::exit(0);
}

void DaemonFrontendCloser::waitForStop()
{
    // Both flags must be set before stopVPN(): endStopWait() ignores an answer while
    // m_waitingForStop is false, so one that came inside the call would be lost and the quit would
    // sit out the whole time-out.
    m_waitingForStop = true;
    m_stopSettled = false;
    m_backend.stopVPN();
    // The direct transport may have answered inside stopVPN already.
    if (!m_stopSettled) {
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, [this]() { endStopWait("time-out"); });
        timeout.start(m_quitWaitTimeoutMsec);
        // Points at a local object, so it is set only around exec().
        m_stopWait = &loop;
        // Clicks and keys are held back, so the user can't start a second quit during the wait;
        // timers and sockets are still served, and the answer depends on them.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_stopWait = nullptr;
    }
    m_waitingForStop = false;
}

// The first event to arrive settles the wait and later ones do nothing: a termination right after
// a disconnected state returns at once. Outside a wait the call has no effect.
void DaemonFrontendCloser::endStopWait(const char* reason)
{
    if (!m_waitingForStop || m_stopSettled) {
        return;
    }
    qDebug().noquote() << "DaemonFrontendCloser: quit goes on after the" << reason;
    // Set even when no loop exists yet; waitForStop() then sees it and never starts one.
    m_stopSettled = true;
    if (m_stopWait != nullptr) {
        m_stopWait->quit();
    }
}

// Unlike quitSteps(), this neither stops a running VPN nor waits for the back end.
void DaemonFrontendCloser::exitApplication()
{
    m_dispatcher.clear();
    QCoreApplication::exit(0);
}

void DaemonFrontendCloser::transportLost()
{
    endStopWait("loss of the back end");
}

void DaemonFrontendCloser::vpnDisconnectedState(const DisconnectedState& state)
{
    qDebug() << "DaemonFrontendCloser::vpndisconnectedState";
    // Updated before the wait ends. Any disconnected state ends it, whatever isVpnRunning() says.
    m_vpnActive = state.isVpnRunning();
    endStopWait("disconnected state");
}

void DaemonFrontendCloser::vpnStartupProgress(const VpnStartupProgress& progress)
{
    qDebug() << "DaemonFrontendCloser::vpnStartupProgress - " << progress.getProgressMessageKey();
}

void DaemonFrontendCloser::vpnStartupResult(const VpnStartupResult&)
{
    qDebug() << "DaemonFrontendCloser::vpnStartupResult";
}

void DaemonFrontendCloser::vpnConnectionState(const ConnectedState& state)
{
    qDebug() << "DaemonFrontendCloser::vpnConnectionState";
    // Only the flag changes here: a connected state does not answer a pending stop.
    m_vpnActive = state.isVpnRunning();
}

void DaemonFrontendCloser::error(const VpnFrontendErrorMessage& message)
{
    qDebug() << "DaemonFrontendCloser::error - " << message.getMessage() << " , " << message.getInformativeText();
}

// Does not end a pending stop; the quit still waits for a disconnected state, the termination, a
// lost transport or the time-out.
void DaemonFrontendCloser::fatalError(const VpnFrontendErrorMessage& message)
{
    qDebug() << "DaemonFrontendCloser::fatalError - " << message.getMessage() << " , "
             << message.getInformativeText();
}

void DaemonFrontendCloser::vpnTerminated(const VpnTerminationReport&)
{
    qDebug() << "DaemonFrontendCloser::vpnTerminated";
    // The tunnel program has ended: no disconnected state may follow, and
    // there is nothing left to stop.
    endStopWait("termination");
}

void DaemonFrontendCloser::dismissFrontendMessage(unsigned long long id)
{
    qDebug() << "DaemonFrontendCloser::dismissFrontendMessage - id " << id;
}

void DaemonFrontendCloser::vpnPasswordRequest(const PasswordRequestMessage& request)
{
    qDebug() << "DaemonFrontendCloser::vpnPasswordRequest - authRetry " << request.getAuthRetry();
}

void DaemonFrontendCloser::byteCount(const ByteCount&)
{
    qDebug() << "DaemonFrontendCloser::byteCount";
}

void DaemonFrontendCloser::newConfigDownloaded(const NewConfigDownloadedMessage&)
{
    qDebug() << "DaemonFrontendCloser::newConfigDownloaded";
}

void DaemonFrontendCloser::advertisement(const AdvertisementMessage&)
{
    qDebug() << "DaemonFrontendCloser::advertisement";
}
