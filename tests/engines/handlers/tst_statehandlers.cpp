// The two handlers that only pass tunnel events on to the back end: the
// states of a tunnel without a stealth tunnel, and the end of the program.

#include "support/testsupport.h"

#include "engines/handlers/notunnelhandler.h"
#include "engines/handlers/onvpnterminatedhandler.h"
#include "engines/openvpn/bytecount.h"
#include "engines/openvpn/handlerlist.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/recordingstatetracker.h"

class TestStateHandlers : public QObject
{
    Q_OBJECT

private slots:
    // Every state, with the remote address OpenVPN itself reported.
    void noTunnelStates()
    {
        RecordingStateTracker tracker;
        NoTunnelHandler handler(tracker);
        handler.onState(OpenVpnStateTcpConnect());
        handler.onState(OpenVpnStateAssignIp("10.8.3.2"));
        handler.onState(OpenVpnStateConnected("SUCCESS", "10.8.3.2", "10.200.0.1"));
        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        handler.onState(OpenVpnGenericState("CONNECTED", CONNECTED, "SUCCESS", "10.8.3.2", "2001:db8::1"));
        handler.onOpenVpnTerminated();
        handler.onFatal("any");
        QCOMPARE(tracker.journal, QStringList({"state TCP_CONNECT   ", "state ASSIGN_IP 10.8.3.2  ",
                                               "state CONNECTED SUCCESS 10.8.3.2 10.200.0.1",
                                               "state RECONNECTING ping-restart  ",
                                               "state CONNECTED SUCCESS 10.8.3.2 2001:db8::1"}));
    }

    // Only the end of a program that ran is reported; a failed start is not.
    void terminationReport()
    {
        RecordingStateTracker tracker;
        HandlerList list;
        list.add(QSharedPointer<OnVpnTerminatedHandler>::create(tracker));
        list.onOpenVpnFailedToStart();
        list.onState(OpenVpnStateExiting());
        list.onFatal("Exiting due to fatal error");
        list.onByteCount(ByteCount(1, 2));
        list.onManagementSocketDisconnected();
        QVERIFY(tracker.journal.isEmpty());
        list.onOpenVpnTerminated();
        QCOMPARE(tracker.journal, QStringList{"terminated"});
    }
};

HALVOREN_TEST_MAIN(TestStateHandlers)
#include "tst_statehandlers.moc"
