#pragma once

#include "app/abstractrunnable.h"

#include <QHostAddress>
#include <QObject>

#include <memory>

class DnsStack;
class HalvorenAPIClient;
class HalvorenFrontendRunnable;
class LifeCycleClient;
class OsAbstraction;
class SecureNetworkAccessManager;
class WebConfigSource;
class WhatIsMyIp;
class WhatIsMyLocation;

// Only the front end, against a back end that serves the messages over a
// WebSocket in another process (started with --enable-websocket). It builds
// its own platform layer and web clients and runs the GUI front end on a
// WebSocket client; losing the back end tells the user and quits. It takes
// no part in the one-instance-per-user check.
class HalvorenFrontendMainRunnable : public QObject, public AbstractRunnable
{
    Q_OBJECT

public:
    HalvorenFrontendMainRunnable(const QHostAddress& address, quint16 port, bool testEnvironment);
    ~HalvorenFrontendMainRunnable() override;

    int run() override;

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }
    bool isTestEnvironment() const { return m_testEnvironment; }

    static const QString DISCONNECTED_TEXT;
    static const QString DISCONNECTED_TITLE;
    static const QString ERROR_TEXT;
    static const QString ERROR_INFORMATIVE_TEXT;
    static const QString ERROR_TITLE;

private:
    void tellAndQuit(const QString& text, const QString& informativeText, const QString& title);

    QHostAddress m_address;
    quint16 m_port;
    bool m_testEnvironment;
    std::unique_ptr<OsAbstraction> m_os;
    std::unique_ptr<DnsStack> m_dnsStack;
    std::unique_ptr<SecureNetworkAccessManager> m_networkAccessManager;
    std::unique_ptr<LifeCycleClient> m_lifeCycleClient;
    std::unique_ptr<WebConfigSource> m_webConfigSource;
    std::unique_ptr<WhatIsMyLocation> m_whatIsMyLocation;
    std::unique_ptr<WhatIsMyIp> m_whatIsMyIp;
    std::unique_ptr<HalvorenAPIClient> m_apiClient;
    // While run() runs.
    HalvorenFrontendRunnable* m_frontend = nullptr;
    // One box at a time: an error is often followed by the close.
    bool m_quitting = false;
    // A close before the socket ever opened is a failed connection.
    bool m_connected = false;
};
