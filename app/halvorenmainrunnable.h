#pragma once

#include "app/abstractrunnable.h"
#include "messaging/clientservernegotiator.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

#include <memory>

class DnsStack;
class HalvorenAPIClient;
class HandlerList;
class LifeCycleClient;
class OsAbstraction;
class SemVer;
class SecureNetworkAccessManager;
class WebConfigSource;
class WhatIsMyIp;
class WhatIsMyLocation;

// An ordinary start of the application: the objects back end and front end
// share, the transport between them, one instance per user, the back end,
// then the front end with the event loop. All in this one process and on
// its one thread.
class HalvorenMainRunnable : public AbstractRunnable
{
public:
    explicit HalvorenMainRunnable(bool testEnvironment);
    ~HalvorenMainRunnable() override;

    void setMultiWindows();
    // Back end and front end meet over a WebSocket on the loopback address;
    // port 0 takes a free one.
    void setWebSocket(quint16 port);
    // Every message crossing the transport goes to this trace file (only
    // without the WebSocket).
    void setRecordSession(const QString& file);

    // Asks to repair a settings file that cannot be saved; the back end
    // calls it once while it is built. From then on, the first save of the
    // run that does not land asks the same (unless this check already did).
    void checkIfPreferenceFileIsWritable();

    int run() override;

    bool isTestEnvironment() const { return m_testEnvironment; }
    bool isMultiWindows() const { return m_multiWindows; }
    bool usesWebSocket() const { return m_webSocket; }
    quint16 webSocketPort() const { return m_webSocketPort; }
    bool recordsSession() const { return m_recordSession; }
    QString traceFile() const { return m_traceFile; }

    // The version the clients tell the service.
    static SemVer programVersion();
    // The addresses of the service the clients are given.
    static QString versionCheckUrl();
    static QString configurationUrl(bool testEnvironment);
    static QString locationUrl();
    static QString publicAddressUrl();
    static QString accountUrl();

    static const QString APPLICATION_NAME;
    static const QString WEBSOCKET_SERVER_NAME;

private:
    ClientServerNegotiator m_negotiator;
    std::unique_ptr<OsAbstraction> m_os;
    std::unique_ptr<DnsStack> m_dnsStack;
    std::unique_ptr<SecureNetworkAccessManager> m_networkAccessManager;
    std::unique_ptr<LifeCycleClient> m_lifeCycleClient;
    bool m_testEnvironment;
    std::unique_ptr<WebConfigSource> m_webConfigSource;
    std::unique_ptr<WhatIsMyLocation> m_whatIsMyLocation;
    std::unique_ptr<WhatIsMyIp> m_whatIsMyIp;
    std::unique_ptr<HalvorenAPIClient> m_apiClient;
    QSharedPointer<HandlerList> m_handlers;
    bool m_multiWindows = false;
    bool m_webSocket = false;
    quint16 m_webSocketPort = 0;
    bool m_recordSession = false;
    QString m_traceFile;
    // The user heard of preferences that cannot be saved in this run.
    bool m_preferenceProblemTold = false;
    // Carries the question to the event loop; goes with the runnable.
    QObject m_saveFailureNotice;

    void askToRepairPreferenceFile();
};
