// The helper-tool runner and every command wrapper, against a tool that
// answers as the test tells it (faketool.cpp) in a bundle of the test's
// own: the caller proof on standard input, the exact argument vector of
// each wrapper, what is returned and what is logged, exit statuses, and
// the limits on starting and finishing.

#include "fixtures/logcapture.h"
#include "fixtures/testbundle.h"
#include "platform/macos/kalvix.h"
#include "platform/macos/kalvixfailed.h"
#include "platform/macos/kalvixsecuritycheck.h"

#include "buildkeys.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

const QString PeerKey = QStringLiteral("hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=");
// Stands for the path of a file the wrapper makes itself.
const QString AnyFile = QStringLiteral("<any file>");

// One row of the table: a wrapper and the argument vectors it should produce, one list for each
// start of the tool, in order. The length of runs is therefore also the expected number of starts.
struct Wrapper
{
    const char* name;
    // Takes the object by reference so the test owns it. Whatever the wrapper returns is dropped
    // here; return values have tests of their own.
    std::function<void(Kalvix&)> call;
    QList<QStringList> runs; // "%wg" and "%wireguard-go" stand for the paths in the bundle
};

// The list is built anew on each call. The data function stores just a position and the test looks
// it up in a second list, so the order of rows must not vary between calls.
QList<Wrapper> wrappers()
{
    // These two are captured by value in the lambdas below, because the lambdas outlive this
    // function.
    const QHostAddress host("203.0.113.7");
    const QHostAddress gateway("192.168.1.1");
    // Expected arguments are in the form the tool receives, not the form passed in: setIPv6Address
    // gets fd00:0::2 and the row expects fd00::2, since QHostAddress writes the shortened text.
    // Optional values that are absent stay as empty strings where later positions or the argument
    // count matter, as in protectHost without gateway.
    return {
        {"setNameServers", [](Kalvix& k) { k.setNameServers("Wi-Fi", {"10.0.0.1", "fd00::53"}); },
         {{"SetNameServers", "Wi-Fi", "10.0.0.1", "fd00::53"}}},
        {"setNameServers without servers", [](Kalvix& k) { k.setNameServers("Wi-Fi", {}); },
         {{"SetNameServers", "Wi-Fi"}}},
        {"removeNameServers", [](Kalvix& k) { k.removeNameServers("Thunderbolt Bridge"); },
         {{"SetNameServers", "Thunderbolt Bridge", "empty"}}},
        {"protectHost", [=](Kalvix& k) { k.protectHost(host, gateway); },
         {{"ProtectHost", "203.0.113.7", "192.168.1.1"}}},
        {"protectHost without gateway", [=](Kalvix& k) { k.protectHost(host, QHostAddress()); },
         {{"ProtectHost", "203.0.113.7", ""}}},
        {"releaseHost", [=](Kalvix& k) { k.releaseHost(host); }, {{"ReleaseHost", "203.0.113.7"}}},
        {"setInterfaceState", [](Kalvix& k) { k.setInterfaceState("Wi-Fi", "up"); }, {{"Interface", "Wi-Fi", "up"}}},
        {"isInterfaceEnabled", [](Kalvix& k) { k.isInterfaceEnabled("Wi-Fi"); }, {{"CheckInterfaceState", "Wi-Fi"}}},
        {"setInterfaceUp", [](Kalvix& k) { k.setInterfaceUp("utun5"); }, {{"SetInterfaceUp", "utun5"}}},
        {"setIPv4AddressAndGateway",
         [](Kalvix& k) {
             // Address, mask and gateway are three different values, so two of them swapped on the
             // way to the tool would show up in the comparison.
             k.setIPv4AddressAndGateway("utun5", QHostAddress("10.8.0.2"), QHostAddress("255.255.255.255"),
                                        QHostAddress("10.8.0.1"));
         },
         {{"SetIPv4Address", "utun5", "10.8.0.2", "255.255.255.255", "10.8.0.1"}}},
        {"deleteIPv4Address", [](Kalvix& k) { k.deleteIPv4Address("utun5", QHostAddress("10.8.0.2")); },
         {{"DeleteIPv4Address", "utun5", "10.8.0.2"}}},
        {"setIPv6Address", [](Kalvix& k) { k.setIPv6Address("utun5", QHostAddress("fd00:0::2"), 128); },
         {{"SetIPv6Address", "utun5", "fd00::2", "128"}}},
        {"deleteIPv6Address", [](Kalvix& k) { k.deleteIPv6Address("utun5", QHostAddress("fd00::2")); },
         {{"DeleteIPv6Address", "utun5", "fd00::2"}}},
        {"add4SplittedRoutesToGateway", [](Kalvix& k) { k.add4SplittedRoutesToGateway(QHostAddress("10.0.0.1")); },
         {{"Add4SplittedRouteToGateway", "10.0.0.1", "1"},
          {"Add4SplittedRouteToGateway", "10.0.0.1", "2"},
          {"Add4SplittedRouteToGateway", "10.0.0.1", "3"},
          {"Add4SplittedRouteToGateway", "10.0.0.1", "4"}}},
        {"add4SplittedRoutesToInterface", [](Kalvix& k) { k.add4SplittedRoutesToInterface("utun3"); },
         {{"Add4SplittedRouteToInterface", "utun3", "1"},
          {"Add4SplittedRouteToInterface", "utun3", "2"},
          {"Add4SplittedRouteToInterface", "utun3", "3"},
          {"Add4SplittedRouteToInterface", "utun3", "4"}}},
        {"remove4SplittedRoutes", [](Kalvix& k) { k.remove4SplittedRoutes(); },
         {{"Remove4SplittedRoute", "1"},
          {"Remove4SplittedRoute", "2"},
          {"Remove4SplittedRoute", "3"},
          {"Remove4SplittedRoute", "4"}}},
        {"addSimpleSplittedRoutesToBlackhole", [](Kalvix& k) { k.addSimpleSplittedRoutesToBlackhole(); },
         {{"AddSimpleSplittedRouteToBlackhole", "1"}, {"AddSimpleSplittedRouteToBlackhole", "2"}}},
        {"removeSimpleSplittedRoutesToBlackhole", [](Kalvix& k) { k.removeSimpleSplittedRoutesToBlackhole(); },
         {{"RemoveSimpleSplittedRouteToBlackhole", "1"}, {"RemoveSimpleSplittedRouteToBlackhole", "2"}}},
        {"addSimpleSplittedIPV6RoutesToUnreachable", [](Kalvix& k) { k.addSimpleSplittedIPV6RoutesToUnreachable(); },
         {{"AddSimpleSplittedIPV6RouteToUnreachable", "1"}, {"AddSimpleSplittedIPV6RouteToUnreachable", "2"}}},
        {"removeSimpleSplittedIPV6RoutesToUnreachable",
         [](Kalvix& k) { k.removeSimpleSplittedIPV6RoutesToUnreachable(); },
         {{"RemoveSimpleSplittedIPV6RouteToUnreachable", "1"}, {"RemoveSimpleSplittedIPV6RouteToUnreachable", "2"}}},
        {"addWireGuardInterface", [](Kalvix& k) { k.addWireGuardInterface("utun4"); },
         {{"AddWireGuardInterface", "%wireguard-go", "utun4"}}},
        {"removeWireGuardInterface", [](Kalvix& k) { k.removeWireGuardInterface("utun4"); },
         {{"RemoveWireGuardInterface", "utun4"}}},
        {"setWireGuardConfFile", [](Kalvix& k) { k.setWireGuardConfFile("utun4", "/tmp/wg0.conf"); },
         {{"SetWireGuardConfFile", "%wg", "utun4", "/tmp/wg0.conf"}}},
        {"setWireGuardPrivateKey", [](Kalvix& k) { k.setWireGuardPrivateKey("utun4", "/tmp/private.key"); },
         {{"SetWireGuardPrivateKey", "%wg", "utun4", "/tmp/private.key"}}},
        {"setWireGuardPeer",
         [](Kalvix& k) {
             k.setWireGuardPeer("utun4", PeerKey, "", {QHostAddress("10.0.0.0"), QHostAddress("192.168.1.0")},
                                {8, 24}, QHostAddress("198.51.100.1"), 51820, 25);
         },
         {{"SetWireGuardPeer", "%wg", "utun4", PeerKey, AnyFile, "10.0.0.0/8,192.168.1.0/24", "198.51.100.1",
           "51820", "25"}}},
        {"getWireGuardInterfaceInfo", [](Kalvix& k) { k.getWireGuardInterfaceInfo("utun4"); },
         {{"GetWireGuardInterfaceInfo", "%wg", "utun4"}}},
        {"getWireGuardHandShakeInfo", [](Kalvix& k) { k.getWireGuardHandShakeInfo("utun4"); },
         {{"GetWireGuardHandShakeInfo", "%wg", "utun4"}}},
        {"getWireGuardTransferInfo", [](Kalvix& k) { k.getWireGuardTransferInfo("utun4"); },
         {{"GetWireGuardTransferInfo", "%wg", "utun4"}}},
        {"removeWireGuardPeer", [](Kalvix& k) { k.removeWireGuardPeer("utun4", PeerKey); },
         {{"RemoveWireGuardPeer", "%wg", "utun4", PeerKey}}},
        {"isFirewallActive", [](Kalvix& k) { k.isFirewallActive(); }, {{"GetFirewallInfo"}}},
        {"resetFirewallRules", [](Kalvix& k) { k.resetFirewallRules("halvoren"); },
         {{"ResetFireWallRules", "halvoren"}, {"DisableFireWall"}}},
        {"applyFireWallRules", [](Kalvix& k) { k.applyFireWallRules("halvoren", "/tmp/pf.conf"); },
         {{"ApplyFireWallRules", "halvoren", "/tmp/pf.conf"}, {"EnableFireWall"}}},
        {"setInterfaceMtu", [](Kalvix& k) { k.setInterfaceMtu("utun4", 1420); }, {{"setInterfaceMtu", "utun4", "1420"}}},
        {"makePing", [](Kalvix& k) { k.makePing("203.0.113.7", "5000000"); },
         {{"LatencyCheck", "203.0.113.7", "5000000"}}},
    };
}

QByteArray secret()
{
    // The build supplies the value as hex text, but the digest is taken over the raw bytes, so it
    // is decoded before use.
    return QByteArray::fromHex(HALVOREN_CALLER_SECRET_HEX);
}

} // namespace

// The helpers below work on the current control directory. Replacing that directory starts the
// call numbers again from 1 and drops the answers given so far.
class TestKalvixRunner : public QObject
{
    Q_OBJECT

private:
    // Owns the directory; resetting the pointer deletes the old one with its files. The
    // environment variable has to be set again after each reset, or the tool would go on using the
    // old path.
    QScopedPointer<QTemporaryDir> m_control;

    // An unnumbered answer stays in force for later calls until it is written again, and
    // truncation lets a shorter answer replace a longer one completely.
    void answer(const QString& file, const QByteArray& content)
    {
        QFile out(m_control->filePath(file));
        // A failed check here returns from this helper alone. The test is marked as failed, but
        // its body carries on with the next statement.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(content), content.size());
    }

    // A file that is missing and a file that is empty both give an empty array, so callers cannot
    // tell them apart through this method.
    QByteArray recorded(const QString& file) const
    {
        QFile in(m_control->filePath(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // When the tool has not run there is no count file, the text is empty and toInt() gives 0.
    // That is what lets a test assert that nothing was started.
    int callCount() const { return recorded("count").toInt(); }

    // The arguments of call `number` after the program path.
    QStringList call(int number) const
    {
        QStringList argv;
        for (const QByteArray& item : recorded(QStringLiteral("call-%1").arg(number)).split('\0'))
            argv << QString::fromUtf8(item);
        argv.removeLast(); // after the last NUL
        // Drops the program path. For a call that was not recorded, the split gives one empty
        // item, which has just been removed, so the result is an empty list.
        return argv.mid(1);
    }

    // Drops the executable's name and appends the relative part without tidying it:
    // /b/Contents/MacOS/tst gives /b/Contents/MacOS/../Helpers/Kalvix. The text is compared with
    // log lines character by character, so the dots have to stay.
    QString toolPath() const { return QFile::symLinkTarget("/proc/self/exe").section('/', 0, -2) + "/../Helpers/Kalvix"; }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class. It comes before the installation, which
        // needs a bundle to write into.
        if (!TestBundle::isInside())
            QSKIP("no test bundle could be laid out (needs the build tree, writable)");
        QVERIFY(TestBundle::installHelper(PLATFORM_FAKE_TOOL, "Kalvix"));
    }

    void init()
    {
        m_control.reset(new QTemporaryDir);
        QVERIFY(m_control->isValid());
        // Child processes inherit this variable, so it has to be set before a test body starts the
        // tool.
        qputenv("HALVOREN_FAKE_TOOL_DIR", QFile::encodeName(m_control->path()));
        // The limits are static and hold for every Kalvix object in the process, so each test
        // begins from the default ones.
        Kalvix::setTimeLimits(Kalvix::TimeLimits());
    }

    void cleanup()
    {
        // Runs after a failed test too, so a limit shortened by a test that stopped halfway does
        // not reach the next one.
        Kalvix::setTimeLimits(Kalvix::TimeLimits());
    }

    void callerProofIsWrittenOnStart()
    {
        // The clock is read on both sides of the call, which gives an exact range for the time
        // stamp instead of a guessed tolerance.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        Kalvix().execute({"CheckInterfaceState", "Wi-Fi"}, false);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QByteArray proof = recorded("stdin-1");
        // 13 digits of milliseconds, a line end, 64 hex digits of SHA-256 and another line end: 13
        // + 1 + 64 + 1 = 79.
        QCOMPARE(proof.size(), 79);
        const QList<QByteArray> lines = proof.split('\n');
        // Both lines end with a line feed, so splitting gives a third, empty item. A missing final
        // line end would give two items, and extra text would leave the third one filled.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].isEmpty());
        bool ok = false;
        const qint64 stamp = lines[0].toLongLong(&ok);
        QVERIFY(ok);
        // Writing the number out again and comparing refuses spellings that toLongLong() also
        // accepts, such as leading zeros.
        QCOMPARE(QByteArray::number(stamp), lines[0]);
        QVERIFY(stamp >= before && stamp <= after);
        // The digest covers the digits as text followed directly by the secret's bytes, without
        // the line end between them.
        QCOMPARE(lines[1], QCryptographicHash::hash(lines[0] + secret(), QCryptographicHash::Sha256).toHex());
        // The proof travels on standard input, so the argument vector holds just the command.
        QCOMPARE(call(1), (QStringList{"CheckInterfaceState", "Wi-Fi"}));
    }

    void challengeLength_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        // The smallest number with 13 digits; the last row is the largest. Between the two the
        // challenge keeps its length, while one millisecond past the last row would make 14 digits
        // and 80 bytes.
        QTest::newRow("September 2001") << Q_INT64_C(1000000000000);
        QTest::newRow("now") << QDateTime::currentMSecsSinceEpoch();
        QTest::newRow("November 2286") << Q_INT64_C(9999999999999);
    }

    void challengeLength()
    {
        QFETCH(qint64, milliseconds);
        // Passing the time in makes the result repeatable, so the whole text can be compared and
        // not just its shape.
        const QByteArray challenge = KalvixSecurityCheck::challengeFor(milliseconds);
        QCOMPARE(challenge.size(), 79);
        // The first 14 bytes are the 13 digits and their line end. The remaining 65 are the digest
        // in hex with its own line end.
        QCOMPARE(challenge.left(14), QByteArray::number(milliseconds) + '\n');
        QCOMPARE(challenge.mid(14),
                 QCryptographicHash::hash(QByteArray::number(milliseconds) + secret(), QCryptographicHash::Sha256)
                         .toHex()
                     + '\n');
    }

    void noProofForAProcessThatNeverStarts()
    {
        QProcess process;
        KalvixSecurityCheck::attachSecurityCheckTo(&process);
        // The check object is a child of the process, so looking through the children shows
        // whether it still exists.
        QCOMPARE(process.findChildren<KalvixSecurityCheck*>().size(), 1);
        process.start("/nonexistent/Kalvix", QStringList());
        QVERIFY(!process.waitForStarted(30000));
        // No event loop runs here, so an object given to deleteLater() would stay alive. Sending
        // the deferred deletions by hand, for all receivers, lets the next line see the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(process.findChildren<KalvixSecurityCheck*>().isEmpty());
    }

    void everyWrapperSendsItsCommandLine_data()
    {
        QTest::addColumn<int>("index");
        const QList<Wrapper> list = wrappers();
        // The wrapper's name becomes the row name, so a failure says which wrapper it was, and the
        // column needs to carry no more than a number.
        for (int i = 0; i < list.size(); ++i)
            QTest::newRow(list[i].name) << i;
    }

    void everyWrapperSendsItsCommandLine()
    {
        QFETCH(int, index);
        // Copied, because the list is a temporary that is gone at the end of this statement and a
        // reference into it would dangle.
        const Wrapper wrapper = wrappers().at(index);
        LogCapture log;
        Kalvix kalvix;
        wrapper.call(kalvix);

        const QString wg = QFileInfo(TestBundle::helpers() + "wg").canonicalFilePath();
        const QString wireGuardGo = QFileInfo(TestBundle::helpers() + "wireguard-go").canonicalFilePath();
        // canonicalFilePath() gives an empty string for a file that does not exist. Without this
        // check, an absent program could match an empty argument and the row would pass for the
        // wrong reason.
        QVERIFY(!wg.isEmpty() && !wireGuardGo.isEmpty());
        // Compared before the loop, so that runs beyond the expected ones are noticed as well as
        // absent ones.
        QCOMPARE(callCount(), wrapper.runs.size());
        QStringList started;
        for (int run = 0; run < wrapper.runs.size(); ++run) {
            QStringList expected = wrapper.runs[run];
            // The anchors restrict the replacement to an argument that consists of the placeholder
            // and nothing else.
            expected.replaceInStrings(QRegularExpression("^%wg$"), wg);
            expected.replaceInStrings(QRegularExpression("^%wireguard-go$"), wireGuardGo);
            QStringList actual = call(run + 1);
            // The name of a file the wrapper makes cannot be known beforehand, so the same
            // position in the actual vector is overwritten with the marker. What such a file holds
            // is checked in presharedKeyTravelsInAnOwnerOnlyFile.
            const qsizetype any = expected.indexOf(AnyFile);
            if (any >= 0)
                actual[any] = AnyFile;
            QCOMPARE(actual, expected);
            // Reads the call again instead of using actual, whose file name may have been replaced
            // by the marker while the log shows the real one. An empty last argument leaves a
            // blank at the end of the line.
            started << "Starting " + toolPath() + " " + call(run + 1).join(' ');
        }
        QCOMPARE(log.matching("Starting "), started);
    }

    void outputIsReturnedOnlyWhenAskedFor()
    {
        answer("out", "Enabled\n");
        const QString notKept = Kalvix().execute({"CheckInterfaceState", "Wi-Fi"}, false);
        // An empty and a null QString compare as equal, so isNull() is needed to tell output that
        // was not asked for from a tool that said nothing.
        QVERIFY(notKept.isNull());
        // The text comes back as the tool wrote it, line end included; trimming is up to the
        // caller.
        QCOMPARE(Kalvix().execute({"CheckInterfaceState", "Wi-Fi"}, true), QStringLiteral("Enabled\n"));
        answer("out", "");
        const QString nothing = Kalvix().execute({"CheckInterfaceState", "Wi-Fi"}, true);
        QVERIFY(!nothing.isNull());
        QVERIFY(nothing.isEmpty());
    }

    void everyLineIsLogged()
    {
        answer("out", "hostroute\n");
        answer("err", "add\n203.0.113.7/32\n");
        LogCapture log;
        // No exit status is set and the call returns normally although the tool writes to standard
        // error: text on that channel alone does not count as a failure.
        Kalvix().protectHost(QHostAddress("203.0.113.7"), QHostAddress("192.168.1.1"));
        // Each channel in order; the two channels may interleave either way.
        QCOMPARE(log.matching("\"Kalvix\"  ===  stdout"), QStringList{"\"Kalvix\"  ===  stdout  ==>>  \"hostroute\""});
        // Two lines on one channel become two log entries, each without its line end and in the
        // order written.
        QCOMPARE(log.matching("\"Kalvix\"  ===  stderr"),
                 (QStringList{"\"Kalvix\"  ===  stderr  ==>>  \"add\"", "\"Kalvix\"  ===  stderr  ==>>  \"203.0.113.7/32\""}));
        QCOMPARE(log.matching("Starting "),
                 QStringList{"Starting " + toolPath() + " ProtectHost 203.0.113.7 192.168.1.1"});
    }

    void keysInTheAnswerAreNeverLogged()
    {
        const QByteArray dump = "uJ5ajq3VcF4zMDc2fq5rLb2SbCmbu9wkdfH9YEXAMPLE=\tpubkey=\t51820\toff\n"
                                "peerkey=\tc2VjcmV0cHJlc2hhcmVka2V5MDEyMzQ1Njc4OWFiY2Q=\t(none)\n";
        answer("out", dump);
        LogCapture log;
        // The caller still gets the complete text. Leaving the keys out concerns the log and does
        // not change the result.
        QCOMPARE(Kalvix().getWireGuardInterfaceInfo("utun4"), QString::fromUtf8(dump));
        // The first characters of a key are enough to look for, and they would also be found in a
        // line that holds just part of it.
        QVERIFY(log.matching("uJ5ajq3").isEmpty());
        QVERIFY(log.matching("c2VjcmV0").isEmpty());
        // The other answers carry no keys and are logged as usual.
        answer("out", "peerkey=\t1700000000\n");
        Kalvix().getWireGuardHandShakeInfo("utun4");
        // Guards the other direction: if logging were switched off for more answers than
        // necessary, this count would be 0.
        QCOMPARE(log.matching("1700000000").size(), 1);
    }

    void presharedKeyTravelsInAnOwnerOnlyFile()
    {
        Kalvix().setWireGuardPeer("utun4", PeerKey, "c2VjcmV0cHJlc2hhcmVka2V5MDEyMzQ1Njc4OWFiY2Q=",
                                  {QHostAddress("0.0.0.0")}, {0}, QHostAddress("198.51.100.1"), 51820, 25);
        // The tool notes mode, size and content while it runs, the one moment the file can be
        // seen, since it is gone once the wrapper returns.
        QCOMPARE(recorded("psk-1"), QByteArray("mode=600 size=44\nc2VjcmV0cHJlc2hhcmVka2V5MDEyMzQ1Njc4OWFiY2Q="));
        // Position 4 follows the command, the wg path, the interface and the peer's public key.
        const QString file = call(1).at(4);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!call(1).join(' ').contains("c2VjcmV0"));

        // With no key there is still a file, of size 0. The number and order of arguments stay the
        // same, so the tool needs no second form of the command.
        Kalvix().setWireGuardPeer("utun4", PeerKey, "", {}, {}, QHostAddress("198.51.100.1"), 51820, 0);
        QCOMPARE(recorded("psk-2"), QByteArray("mode=600 size=0\n"));
        // Empty lists give an empty string at position 5. Leaving the argument out would move the
        // endpoint, port and keepalive one place forward.
        QCOMPARE(call(2).at(5), QString());
        QVERIFY(!QFile::exists(call(2).at(4)));
    }

    void peerWithUnmatchedListsRunsNothing()
    {
        LogCapture log;
        // Two networks against one prefix length. The wrapper returns without throwing, so the log
        // is the one place where the caller can learn that no peer was set.
        Kalvix().setWireGuardPeer("utun4", PeerKey, "", {QHostAddress("10.0.0.0"), QHostAddress("10.1.0.0")}, {8},
                                  QHostAddress("198.51.100.1"), 51820, 25);
        QCOMPARE(callCount(), 0);
        QCOMPARE(log.matching("Allowed Ip"),
                 QStringList{"Warning: Allowed Ip size is  2  while Allowed Ip Mask size is  1 . Aborting!"});
    }

    void makePingReadsTheMilliseconds_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<int>("milliseconds");
        QTest::newRow("answer") << QByteArray("Ping time:12\n") << 12;
        // Blanks around the number are ignored, so " 7 " reads as 7.
        QTest::newRow("spaces") << QByteArray("Ping time: 7 \n") << 7;
        QTest::newRow("nothing") << QByteArray() << -1;
        QTest::newRow("no number") << QByteArray("Ping time:fast\n") << -1;
        // The text has to split at the colon into exactly two parts; 12:3 is refused instead of
        // being read as 12.
        QTest::newRow("three parts") << QByteArray("Ping time:12:3\n") << -1;
        QTest::newRow("no colon") << QByteArray("timeout\n") << -1;
    }

    void makePingReadsTheMilliseconds()
    {
        QFETCH(QByteArray, output);
        QFETCH(int, milliseconds);
        answer("out", output);
        // Every answer that cannot be read gives -1, which no measured time can be, so the caller
        // needs no separate error flag.
        QCOMPARE(Kalvix().makePing("203.0.113.7", "1000000"), milliseconds);
    }

    void answersOfTheQuestions()
    {
        answer("out", "Enabled\n");
        QVERIFY(Kalvix().isInterfaceEnabled("Wi-Fi"));
        answer("out", "Disabled\n");
        QVERIFY(!Kalvix().isInterfaceEnabled("Wi-Fi"));

        LogCapture log;
        // The status is followed by more text on the same line, so the answer has to be searched
        // for and cannot be compared as a whole.
        answer("out", "Status: Enabled for 0 days 00:00:00           Debug: Urgent\n");
        QVERIFY(Kalvix().isFirewallActive());
        answer("out", "Status: Disabled for 0 days 00:00:00\n");
        QVERIFY(!Kalvix().isFirewallActive());
        QVERIFY(log.matching("expected string").isEmpty());
        answer("out", "No ALTQ support in kernel\n");
        // An unknown answer counts as inactive. The return value alone does not separate it from a
        // firewall that is off; the warning does.
        QVERIFY(!Kalvix().isFirewallActive());
        QCOMPARE(log.matching("expected string"),
                 QStringList{"Warning: expected string not contained in the output"});
    }

    void refusedCommandFails_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("errorOutput");
        QTest::addColumn<QString>("message");
        // The message names just the exit code. What the tool wrote goes into getInfo(), which the
        // test checks separately.
        QTest::newRow("program failed") << QByteArray("1") << QByteArray("route: bad address: x\n")
                                        << "Kalvix Failed: The program Kalvix failed with exit code 1.";
        QTest::newRow("caller refused") << QByteArray("10") << QByteArray("Err 302\n")
                                        << "Kalvix Failed: The program Kalvix failed with exit code 10.";
        QTest::newRow("argument refused") << QByteArray("255") << QByteArray("Failure creating command\n")
                                          << "Kalvix Failed: The program Kalvix failed with exit code 255.";
    }

    void refusedCommandFails()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, errorOutput);
        QFETCH(QString, message);
        answer("status", status);
        answer("err", errorOutput);
        try {
            Kalvix().setInterfaceUp("utun5");
            // QFAIL records the failure and returns from the test without throwing KalvixFailed,
            // so the handler below does not see it.
            QFAIL("a refused command must fail");
        } catch (const KalvixFailed& failure) {
            QCOMPARE(failure.toString(), message);
            // The arguments come without the program path, and the error output loses its final
            // line end.
            QCOMPARE(failure.getInfo(),
                     "Arguments:\nSetInterfaceUp utun5\nError output:\n" + QString::fromUtf8(errorOutput).trimmed());
        }
    }

    void endStateAlreadyReachedIsNoFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("errorOutput");
        QTest::addColumn<bool>("fails");

        // The telling words stand in the last of four lines, so the whole error output has to be
        // searched and not just its start.
        const QByteArray exists = "add\n203.0.113.7/32\n192.168.1.1\nroute: writing to routing socket: File exists\n";
        QTest::newRow("host route twice") << QStringList{"ProtectHost", "203.0.113.7", "192.168.1.1"} << exists
                                          << false;
        QTest::newRow("black hole twice") << QStringList{"AddSimpleSplittedRouteToBlackhole", "1"}
                                          << QByteArray("route: writing to routing socket: File exists\n") << false;
        QTest::newRow("host route gone") << QStringList{"ReleaseHost", "203.0.113.7"}
                                         << QByteArray("route: writing to routing socket: not in table\n") << false;
        // The two pf rows pair each command with its own message: already enabled goes with
        // enabling, not enabled goes with disabling.
        QTest::newRow("pf enabled") << QStringList{"EnableFireWall"} << QByteArray("pfctl: pf already enabled\n")
                                    << false;
        QTest::newRow("pf disabled") << QStringList{"DisableFireWall"} << QByteArray("pfctl: pf not enabled\n")
                                     << false;
        QTest::newRow("no socket") << QStringList{"RemoveWireGuardInterface", "utun4"}
                                   << QByteArray("rm: /var/run/wireguard/utun4.sock: No such file or directory\n")
                                   << false;
        QTest::newRow("no socket, rm named by its path")
            << QStringList{"RemoveWireGuardInterface", "utun4"}
            << QByteArray("/bin/rm: cannot remove '/var/run/wireguard/utun4.sock': No such file or directory\n")
            << false;
        // A quarter that is already there may lead somewhere else.
        QTest::newRow("quarter present") << QStringList{"Add4SplittedRouteToGateway", "10.0.0.1", "1"}
                                         << QByteArray("route: writing to routing socket: File exists\n") << true;
        QTest::newRow("pf refused") << QStringList{"EnableFireWall"} << QByteArray("pfctl: /dev/pf: Permission denied\n")
                                    << true;
        // Ends in the same words as the absent socket above, but here the program rm could not be
        // run and the socket may still be there. The last words alone must not decide.
        QTest::newRow("rm missing") << QStringList{"RemoveWireGuardInterface", "utun4"}
                                    << QByteArray("Exec failed (/bin/rm): No such file or directory") << true;
    }

    void endStateAlreadyReachedIsNoFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, errorOutput);
        QFETCH(bool, fails);
        // Every row exits with 1, the forgiven ones too, so the outcome depends on the command and
        // its error text.
        answer("status", "1");
        answer("err", errorOutput);
        bool failed = false;
        try {
            // Calls execute() directly, which shows that the decision is made there and so holds
            // for wrappers built on it.
            Kalvix().execute(arguments, false);
        } catch (const KalvixFailed&) {
            failed = true;
        }
        QCOMPARE(failed, fails);
    }

    void undoingGoesOnPastARefusal()
    {
        // The number limits the refusal to the second call; calls 1, 3 and 4 succeed.
        answer("status-2", "1");
        answer("err-2", "route: writing to routing socket: Network is unreachable\n");
        LogCapture log;
        Kalvix().remove4SplittedRoutes();
        // Stopping at the refusal would leave quarters 3 and 4 in place, so removal tries each one
        // and logs the one that failed.
        QCOMPARE(callCount(), 4);
        QCOMPARE(log.matching("Kalvix refused the command").size(), 1);
    }

    void settingStopsAtTheFirstRefusal()
    {
        answer("status-2", "1");
        answer("err-2", "route: writing to routing socket: Network is unreachable\n");
        QVERIFY_THROWS_EXCEPTION(KalvixFailed, Kalvix().add4SplittedRoutesToGateway(QHostAddress("10.0.0.1")));
        // The second start failed and quarters 3 and 4 were not tried. Quarter 1 had already been
        // added by then.
        QCOMPARE(callCount(), 2);

        // The firewall is not enabled over rules that did not load.
        m_control.reset(new QTemporaryDir);
        // The variable still names the directory just deleted, so it is set again. Counting
        // restarts, which makes the next start call 1.
        qputenv("HALVOREN_FAKE_TOOL_DIR", QFile::encodeName(m_control->path()));
        answer("status-1", "1");
        QVERIFY_THROWS_EXCEPTION(KalvixFailed, Kalvix().applyFireWallRules("halvoren", "/tmp/pf.conf"));
        QCOMPARE(callCount(), 1);
    }

    void missingToolFailsToStart()
    {
        QVERIFY(TestBundle::removeHelper("Kalvix"));
        LogCapture log;
        QElapsedTimer timer;
        timer.start();
        try {
            Kalvix().add4SplittedRoutesToInterface("utun3");
            QFAIL("a missing tool must fail");
        } catch (const KalvixFailed& failure) {
            QCOMPARE(failure.toString(), QStringLiteral("Kalvix Failed: The program Kalvix failed to start."));
            // The first quarter already fails, and as no process ran there is no error output part
            // in the text.
            QCOMPARE(failure.getInfo(), QStringLiteral("Arguments:\nAdd4SplittedRouteToInterface utun3 1"));
        }
        // A program that does not exist is reported at once, so the call must return well before
        // the start limit would run out.
        QVERIFY(timer.elapsed() < 20000);
        QCOMPARE(log.matching("Kalvix failed to start"),
                 QStringList{"Kalvix failed to start after 30 seconds, args: Add4SplittedRouteToInterface utun3 1"});
        // Failing to start and failing to finish are separate outcomes; one call must not report
        // both.
        QVERIFY(log.matching("did not finish").isEmpty());
        // The bundle is shared by the whole class, so the tool has to be back before the next
        // test.
        QVERIFY(TestBundle::installHelper(PLATFORM_FAKE_TOOL, "Kalvix"));
    }

    void hangingToolIsKilled()
    {
        answer("status", "hang");
        // The second value is the limit on finishing, as the failure text below shows. It is cut
        // so that the test does not wait for the default one.
        Kalvix::setTimeLimits({30, 1});
        LogCapture log;
        try {
            Kalvix().addSimpleSplittedRoutesToBlackhole();
            QFAIL("a hanging tool must fail");
        } catch (const KalvixFailed& failure) {
            QCOMPARE(failure.toString(), QStringLiteral("Kalvix Failed: The program Kalvix failed to finish."));
            QCOMPARE(failure.getInfo(), QStringLiteral("Arguments:\nAddSimpleSplittedRouteToBlackhole 1"));
        }
        // The second blackhole route is not tried after the first one hung.
        QCOMPARE(callCount(), 1);
        QCOMPARE(log.matching("did not finish"),
                 QStringList{"Kalvix did not finish after 60 seconds, it will be killed, args: "
                             "AddSimpleSplittedRouteToBlackhole 1"});
        // QProcess reports a killed process as a crash, so this line shows that the end of the
        // tool was seen after the kill.
        QCOMPARE(log.matching("QProcess::CrashExit").size(), 1);
    }

    void missingWireGuardProgramsAreSentEmpty()
    {
        QVERIFY(TestBundle::removeHelper("wg"));
        Kalvix().getWireGuardTransferInfo("utun4");
        // An absent program does not stop the wrapper. Its path is sent as an empty string, which
        // keeps the interface name in its usual place.
        QCOMPARE(call(1), (QStringList{"GetWireGuardTransferInfo", "", "utun4"}));
        QVERIFY(TestBundle::installHelper(TestSupport::bundleDir() + "/Contents/Helpers/wg", "wg"));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestKalvixRunner)
#include "tst_kalvixrunner.moc"
