/*
 * Checks how CipherHandler turns the events of a tunnel program into reports for a
 * VpnStateTracker, and what it adds to the command line and the remote answer. A test makes its
 * own handler from an offer, a tracker and a protocol, calls the on... callbacks and compares the
 * result. RecordingStateTracker keeps the reports as text in its journal where order and wording
 * matter; CountingTracker counts them where none may come. The tables give the protocol as a plain
 * int, 0 for OpenVPN, 1 for OpenConnect and 2 for WireGuard, which the test casts to the enum.
 */
#include "support/testsupport.h"

#include "backend/vpnstatetracker.h"
#include "engines/openvpn/cipherhandler.h"
#include "engines/openvpn/openvpncommand.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "engines/openvpn/remote.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordingstatetracker.h"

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

// An offer where only the name and the port vary. The other values are fixed, and the tests that
// use it do not look at them.
BackendOpenVPNConfigCipher cipher(const QString& name, int port)
{
    return BackendOpenVPNConfigCipher(name, port, "SHA512", QString(), "ta.key", QString(), QString(), 0);
}
} // namespace

class TestCipherHandler : public QObject
{
    Q_OBJECT

private slots:
    // The last two rows lie just outside the enum, 3 above WireGuard's 2 and -1 below OpenVPN's 0.
    // Each must give one warning and still a handler.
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
        // An unknown value is kept as given, not replaced by a default: 3 comes back as 3 and -1
        // as -1.
        QCOMPARE(int(handler.getProtocol()), protocol);

        // A copy of the offer, not a view of the caller's.
        offer = cipher("AES-128-GCM", 443);
        QCOMPARE(handler.getCipher().getCipher(), "AES-256-GCM");
        QCOMPARE(handler.getCipher().getPort(), 1194);
        QVERIFY(handler.getCipher().isValid());
        QCOMPARE(tracker.reports, 0);
    }

    // A reported line is the word tls, the forward secrecy flag, the short version and the suite,
    // with a space between them. An empty suite therefore leaves a space at the end, as in "tls
    // false n/a ", and the comparison includes it.
    void tlsReport_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("reported");
        // OpenVPN: forward secrecy from the key exchange or TLS 1.3; the
        // suite itself is never shown.
        QTest::newRow("OpenVPN 1.3") << 0 << "TLSv1.3" << "TLS_AES_256_GCM_SHA384" << "tls true v1.3 ";
        QTest::newRow("OpenVPN ECDHE") << 0 << "TLSv1.2" << "ECDHE-RSA-AES256-GCM-SHA384" << "tls true v1.2 ";
        QTest::newRow("OpenVPN DHE") << 0 << "TLSv1.2" << "DHE-RSA-AES256-SHA" << "tls true v1.2 ";
        QTest::newRow("OpenVPN static RSA") << 0 << "TLSv1.2" << "AES256-SHA" << "tls false v1.2 ";
        // The prefix is matched with regard to case, so this suite counts as one without forward
        // secrecy.
        QTest::newRow("OpenVPN lower case") << 0 << "TLSv1.2" << "dhe-rsa-aes256-sha" << "tls false v1.2 ";
        QTest::newRow("OpenVPN foreign version") << 0 << "SSLv3" << "AES256-SHA" << "tls false n/a ";
        QTest::newRow("OpenVPN empty") << 0 << "" << "" << "tls false n/a ";
        // OpenConnect: the suite without its key-exchange prefix.
        QTest::newRow("OpenConnect ECDHE") << 1 << "TLSv1.2" << "ECDHE-AES-256-GCM" << "tls true v1.2 AES-256-GCM";
        // Only the leading DHE- is cut, so DHE-RSA-AES128 leaves RSA-AES128.
        QTest::newRow("OpenConnect DHE") << 1 << "TLSv1.3" << "DHE-RSA-AES128" << "tls true v1.3 RSA-AES128";
        QTest::newRow("OpenConnect plain") << 1 << "TLSv1.2" << "AES-256-GCM" << "tls false v1.2 ";
        // The prefix counts only at the start. Here ECDHE- follows RSA-, so the flag is false and
        // the suite stays empty.
        QTest::newRow("OpenConnect prefix inside") << 1 << "TLSv1.2" << "RSA-ECDHE-AES" << "tls false v1.2 ";
        // WireGuard: always the same words.
        QTest::newRow("WireGuard empty") << 2 << "" << "" << "tls true n/a ChaCha20";
        QTest::newRow("WireGuard anything") << 2 << "TLSv1.3" << "DHE-X" << "tls true n/a ChaCha20";
    }

    void tlsReport()
    {
        QFETCH(int, protocol);
        QFETCH(QString, version);
        QFETCH(QString, cipher);
        QFETCH(QString, reported);
        RecordingStateTracker tracker;
        // The fetched text named cipher hides the free function of that name here, so the offer is
        // made through cipher_.
        CipherHandler handler(cipher_("AES-256-GCM"), tracker, CipherHandler::VPNProtocol(protocol));
        handler.onTlsCipher(version, cipher);
        QCOMPARE(tracker.journal, QStringList{reported});
    }

    void dtlsReport_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("OpenConnect") << 1 << "DTLSv1.2" << QStringList{"dtls v1.2 AES-256-GCM"};
        // TLSv1.2 is no DTLS version and becomes an empty text, not n/a as in the TLS report, so
        // two spaces follow dtls.
        QTest::newRow("OpenConnect foreign version") << 1 << "TLSv1.2" << QStringList{"dtls  AES-256-GCM"};
        QTest::newRow("OpenVPN") << 0 << "DTLSv1.2" << QStringList();
        QTest::newRow("WireGuard") << 2 << "DTLSv1.2" << QStringList();
    }

    // Only OpenConnect has a DTLS channel; the others only log.
    void dtlsReport()
    {
        QFETCH(int, protocol);
        QFETCH(QString, version);
        QFETCH(QStringList, reported);
        RecordingStateTracker tracker;
        CipherHandler handler(cipher_("AES-256-GCM"), tracker, CipherHandler::VPNProtocol(protocol));
        LogCapture log;
        handler.onDtlsCipher(version, "AES-256-GCM");
        QCOMPARE(tracker.journal, reported);
        // Report and warning exclude each other: a protocol without a DTLS report must leave
        // exactly one warning, OpenConnect none.
        QCOMPARE(log.matching("Warning, unexpected VPNProtocol").size(), reported.isEmpty() ? 1 : 0);
    }

    // CONNECTING and RECONNECTING empty both reports; no other state
    // touches them.
    void resetAtNewHandshake()
    {
        RecordingStateTracker tracker;
        CipherHandler handler(cipher_("AES-256-GCM"), tracker, CipherHandler::OPENCONNECT);
        handler.onTlsCipher("TLSv1.3", "ECDHE-AES-256-GCM");
        handler.onDtlsCipher("DTLSv1.2", "AES-256-GCM");
        handler.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "198.51.100.1"));
        handler.onState(OpenVpnStateAuth());
        handler.onState(OpenVpnStateExiting());
        QCOMPARE(tracker.journal, QStringList({"tls true v1.3 AES-256-GCM", "dtls v1.2 AES-256-GCM"}));
        tracker.journal.clear();

        // Each of these two states sends both empty reports, TLS first, so the journal ends with
        // four lines. It was cleared above so that only these are compared.
        handler.onState(OpenVpnStateConnecting());
        handler.onState(OpenVpnStateReconnecting("SIGUSR1"));
        const QStringList reset{"tls false n/a ", "dtls  "};
        QCOMPARE(tracker.journal, reset + reset);
    }

    // The management query comes on (so the remote gate asks the handlers)
    // and the offer's cipher items go on the command line.
    void prepareArguments()
    {
        CountingTracker tracker;
        NeutralOsAbstraction os;
        OpenVpnCommand command(os, QFileInfo("/tmp/lab/site.ovpn"), 7505);
        const BackendOpenVPNConfigCipher offer("AES-128-GCM", 443, "SHA256", "tc.key", QString(), "xormask", "abc", 0);
        CipherHandler handler(offer, tracker, CipherHandler::OPENVPN);
        handler.onOpenVpnPrepareArguments(command);
        const QList<QString> arguments = command.getArguments();
        // The slice leaves out the five arguments before the handler's values. The offer's empty
        // fifth value must still appear as "", because dropping it would move xormask and abc one
        // place forward. Its port 443 is not among the eight; onRemote hands that out.
        QCOMPARE(arguments.mid(5, 8),
                 QList<QString>({"true", "false", "AES-128-GCM", "SHA256", "tc.key", "", "xormask", "abc"}));
        QCOMPARE(tracker.reports, 0);
    }

    // A valid offer's port goes into the remote answer; an invalid one
    // leaves the port other handlers set.
    void remotePort()
    {
        CountingTracker tracker;
        Remote remote("198.51.100.1", 1194, "udp");
        CipherHandler(cipher("AES-256-GCM", 443), tracker, CipherHandler::OPENVPN).onRemote(remote);
        QCOMPARE(remote.getPort(), 443);
        QVERIFY(remote.wasModified());

        Remote other("198.51.100.1", 1194, "udp");
        // 8443 stands for the port of an earlier handler. It differs from the 1194 the remote
        // began with, so the test can tell a port left alone from one put back.
        other.setPort(8443);
        CipherHandler(BackendOpenVPNConfigCipher(), tracker, CipherHandler::OPENVPN).onRemote(other);
        QCOMPARE(other.getPort(), 8443);
        QCOMPARE(other.getHost(), "198.51.100.1");
        QCOMPARE(tracker.reports, 0);
    }

private:
    static BackendOpenVPNConfigCipher cipher_(const QString& name) { return cipher(name, 1194); }
};

HALVOREN_TEST_MAIN(TestCipherHandler)
#include "tst_cipherhandler.moc"
