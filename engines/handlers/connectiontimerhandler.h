#pragma once

#include "engines/openvpn/nullhandler.h"
#include "engines/openvpn/openvpngenericstate.h"

#include <QDateTime>

class ConnectedState;

// Keeps the connection times of one connection in the back end's live
// record: when the attempt started, how often the tunnel reached CONNECTED,
// since when it is connected now, and how long it has been connected in
// all, across reconnects. It only measures; it never acts on the tunnel.
// Time comes from the back end's clock.
class ConnectionTimerHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    explicit ConnectionTimerHandler(ConnectedState& record);

    void updateConnectionTimes();
    void startingWatch();
    void stoppingWatch();

    void onState(const OpenVpnGenericState& state) override;

    void on(const OpenVpnStateConnecting& state) override;
    void on(const OpenVpnStateTcpConnect& state) override;
    void on(const OpenVpnStateWait& state) override;
    void on(const OpenVpnStateResolve& state) override;
    void on(const OpenVpnStateAuth& state) override;
    void on(const OpenVpnStateGetConfig& state) override;
    void on(const OpenVpnStateAssignIp& state) override;
    void on(const OpenVpnStateAddRoutes& state) override;
    void on(const OpenVpnStateConnected& state) override;
    void on(const OpenVpnStateReconnecting& state) override;
    void on(const OpenVpnStateExiting& state) override;
    void on(const OpenVpnStateUnknown& state) override;

private:
    // A stop watch on the back end's clock: it adds up every connected
    // period.
    class Watch
    {
    public:
        void reset();
        void start();
        void stop();
        qint64 elapsed() const;

    private:
        qint64 m_accumulatedMs = 0;
        QDateTime m_periodStart;
    };

    static QDateTime now();

    ConnectedState& m_record;
    int m_connectionCount = 0;
    QDateTime m_startedAt;
    qint64 m_connectionTime = 0;
    QDateTime m_connectedAt;
    Watch m_watch;
};
