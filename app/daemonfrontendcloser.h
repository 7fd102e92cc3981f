#pragma once

#include "app/daemon.h"
#include "messaging/vpnfrontend.h"

#include <QString>

class QEventLoop;
class QWidget;
class VpnBackend;
class VpnFrontendDispatcher;

// The windowless front end that knows whether a VPN is up and owns the
// decision to quit: it asks the user while a VPN is active, stops it, waits
// for the back end and ends the event loop.
class DaemonFrontendCloser : public VpnFrontend, public Daemon
{
public:
    DaemonFrontendCloser(VpnBackend& backend, VpnFrontendDispatcher& dispatcher, const QString& text,
                         const QString& informativeText);
    ~DaemonFrontendCloser() override;

    // The still-active question when it is due, then the quit steps: hide
    // `parent`, stop a running VPN and wait for the back end, release every
    // front end and end the event loop with 0. No or closing the box leaves
    // everything as it was.
    void onAskAndExitApplication(QWidget* parent);
    // The exit without asking: releases every front end and ends the event
    // loop with 0.
    void exitApplication();
    // The transport to the back end is gone: a stop can no longer be
    // answered, so a quit waiting for one goes on at once.
    void transportLost();

    bool isVpnActive() const { return m_vpnActive; }
    // The longest the quit steps wait for the back end after the stop.
    void setQuitWaitTimeout(int msec) { m_quitWaitTimeoutMsec = msec; }

    void vpnDisconnectedState(const DisconnectedState& state) override;
    void vpnStartupProgress(const VpnStartupProgress& progress) override;
    void vpnStartupResult(const VpnStartupResult& result) override;
    void vpnConnectionState(const ConnectedState& state) override;
    void error(const VpnFrontendErrorMessage& message) override;
    void fatalError(const VpnFrontendErrorMessage& message) override;
    void vpnTerminated(const VpnTerminationReport& report) override;
    void dismissFrontendMessage(unsigned long long id) override;
    void vpnPasswordRequest(const PasswordRequestMessage& request) override;
    void byteCount(const ByteCount& count) override;
    void newConfigDownloaded(const NewConfigDownloadedMessage& message) override;
    void advertisement(const AdvertisementMessage& message) override;

    static const QString STILL_ACTIVE_TEXT;
    static const QString STILL_ACTIVE_INFORMATIVE_TEXT;
    static const int QUIT_WAIT_TIMEOUT_MSEC;

private:
    void quitSteps(QWidget* parent);
    void waitForStop();
    void endStopWait(const char* reason);

    VpnBackend& m_backend;
    VpnFrontendDispatcher& m_dispatcher;
    QString m_text;
    QString m_informativeText;
    bool m_vpnActive = false;
    int m_quitWaitTimeoutMsec;
    // Set while the quit steps wait for the stop to be answered.
    bool m_waitingForStop = false;
    bool m_stopSettled = false;
    QEventLoop* m_stopWait = nullptr;
};
