#include "support/testsupport.h"

#include "backend/vpnstatetracker.h"
#include "engines/openvpn/cipherhandler.h"
#include "fixtures/logcapture.h"

namespace {
// Counts every report; nothing should reach it from a handler that was
// only made.
class CountingTracker : public VpnStateTracker
{
public:
    void updateState(const QString&, const QString&, const QString&, const QString&) override { ++reports; }
    void tlsCipherChanged(bool, const QString&, const QString&) override { ++reports; }
    void clearDetectedPublicIp() override { ++reports; }
    void updatedDetectedPublicIp(ConnectedState::PublicIpDetectionState, QHostAddress, int) override { ++reports; }
    void sendStartupProgress(const VpnStartupProgress&) override { ++reports; }
    void dtlsCipherChanged(const QString&, const QString&) override { ++reports; }
    void onVpnProcessTerminated() override { ++reports; }

    int reports = 0;
};

BackendOpenVPNConfigCipher cipher(const QString& name, int port)
{
    return BackendOpenVPNConfigCipher(name, port, "SHA512", QString(), "ta.key", QString(), QString(), 0);
}
} // namespace

class TestCipherHandler : public QObject
{
    Q_OBJECT

private slots:
    void construction_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("expected");
        QTest::newRow("OpenVPN") << 0 << true;
        QTest::newRow("OpenConnect") << 1 << true;
        QTest::newRow("WireGuard") << 2 << true;
        QTest::newRow("above") << 3 << false;
        QTest::newRow("negative") << -1 << false;
    }

    // Every value makes a handler; one the handler cannot read reports by
    // is logged.
    void construction()
    {
        QFETCH(int, protocol);
        QFETCH(bool, expected);
        CountingTracker tracker;
        BackendOpenVPNConfigCipher offer = cipher("AES-256-GCM", 1194);
        LogCapture log;
        const CipherHandler handler(offer, tracker, CipherHandler::VPNProtocol(protocol));
        QCOMPARE(log.matching("Warning, unexpected VPNProtocol").size(), expected ? 0 : 1);
        QCOMPARE(int(handler.getProtocol()), protocol);

        // A copy of the offer, not a view of the caller's.
        offer = cipher("AES-128-GCM", 443);
        QCOMPARE(handler.getCipher().getCipher(), "AES-256-GCM");
        QCOMPARE(handler.getCipher().getPort(), 1194);
        QVERIFY(handler.getCipher().isValid());
        QCOMPARE(tracker.reports, 0);
    }
};

HALVOREN_TEST_MAIN(TestCipherHandler)
#include "tst_cipherhandler.moc"
