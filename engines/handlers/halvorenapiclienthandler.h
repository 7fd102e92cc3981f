#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QObject>

class BackendTimer;
class HalvorenAPIClient;

// Keeps the account data fresh while a tunnel is connected: one request at
// each CONNECTED, then every 30 minutes a request that the client makes
// only when the stored data has expired. One instance serves every
// connection of the process. The end of a tunnel also forgets the
// in-memory credentials its requests used.
class HalvorenAPIClientHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    static constexpr int INTERVAL_MS = 1800000;

    explicit HalvorenAPIClientHandler(HalvorenAPIClient& client);
    ~HalvorenAPIClientHandler() override;

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState& state) override;

    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateExiting& state) override;
    void on(const OpenVpnStateConnected& state) override;

public slots:
    void onQueryHalvorenAPI();

private:
    HalvorenAPIClient& m_client;
    // From the back end's clock, so tests move the half hours.
    BackendTimer* m_timer;
    int m_interval = INTERVAL_MS;
};
