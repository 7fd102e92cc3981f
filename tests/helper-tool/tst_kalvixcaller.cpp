// The real set-uid tool, run by the test driver from a fake bundle as
// Contents/MacOS/Farrowen: the caller proof, the caller's and the tool's
// paths, the fixed reports and exit statuses, and the state the tool puts
// itself in before it runs a program.

#include "support/testsupport.h"

#include "buildkeys.h"
#include "helper-tool/kalvixfixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

using namespace KalvixFixture;

namespace {

// Builds the two lines the tool reads as the caller's proof: a time text, then 64 lower-case
// hexadecimal digits of a SHA-256. The two parameters are separate so that a case can send one
// text and hash another, as "leading zeros" does by sending "00" before the time and hashing the
// time alone.
QByteArray proof(const QByteArray& line1, const QByteArray& digestOf)
{
    // The hashed bytes are the text first and then the secret as raw bytes, not as its hexadecimal
    // digits. Changing the order or the form makes the tool answer 302.
    const QByteArray digest =
        QCryptographicHash::hash(digestOf + QByteArray::fromHex(HALVOREN_CALLER_SECRET_HEX),
                                 QCryptographicHash::Sha256)
            .toHex();
    return line1 + "\n" + digest + "\n";
}

// Milliseconds since 1970 in decimal, 13 digits at present. The 79 unread bytes in missingCommand
// rest on that length.
QByteArray nowText()
{
    return QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

} // namespace

// The tests share one bundle made in initTestCase and judge the tool by what it prints and by its
// exit status: 10 for a refused caller or path, 255 for a command that could not be made or
// started, and otherwise the status of the started program.
class TestKalvixCaller : public QObject
{
    Q_OBJECT

private:
    // Null until initTestCase has passed its root check. It stays null after a skip, and deleting
    // it then does nothing.
    FakeBundle* m_bundle = nullptr;

private slots:
    void initTestCase()
    {
        // A skip or a failure in initTestCase keeps Qt Test from running the test functions, so
        // these use m_bundle without testing it.
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix from a root-owned fake bundle");
        m_bundle = new FakeBundle(FakeBundle::Recorders);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
    }

    void cleanupTestCase() { delete m_bundle; }

    void missingCommand()
    {
        // No input is given, so the driver writes its usual good proof. The tool must notice the
        // missing word before it reads standard input, and this report is the one that goes to
        // standard output.
        const ToolRun run = m_bundle->run({});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray("Missing command!\n"));
        QCOMPARE(run.err, QByteArray());
        // The proof is never read: 13 digits, 64 hexadecimal digits, two
        // line feeds.
        QCOMPARE(run.unread, 79);
    }

    // A refused caller gets "Err <code>" and nothing else, whatever the
    // command line holds.
    void refusedProof_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        // With "--stdin raw" the row's input is sent as it stands, so an empty one really is empty
        // input. The rows with "--offset" leave the input empty and let the driver make a proof
        // whose time is shifted by that many milliseconds.
        const QStringList raw = {"--stdin", "raw"};
        QTest::newRow("empty input") << raw << QByteArray() << 14;
        QTest::newRow("letters") << raw << proof("abc", "abc") << 14;
        // 12345678901234567890 is more than a signed 64-bit number can hold (9223372036854775807).
        // The digest is of "1" and would fail as well, so code 15 also shows that the range is
        // tested before the digest.
        QTest::newRow("twenty digits") << raw << proof("12345678901234567890", "1") << 15;
        // One millisecond beyond the window. Time that passes before the tool reads its clock only
        // adds to the age, so this case needs no alignment; the exact edge is left to windowEdges.
        QTest::newRow("30001 ms old") << QStringList{"--offset", "-30001"} << QByteArray() << 301;
        QTest::newRow("an hour ahead") << QStringList{"--offset", "3600000"} << QByteArray() << 301;
        // The tool hashes the number it has read and not the text, so for a line "001700000000000"
        // the digest must be that of "1700000000000". A digest made over the zeros is refused.
        QTest::newRow("digest of the text with zeros") << raw << QByteArray("PLACEHOLDER-ZEROS") << 302;
        QTest::newRow("upper-case digest") << raw << QByteArray("PLACEHOLDER-UPPER") << 302;
        // The time line tolerates what follows its digits, as "trailing letters" in acceptedProof
        // shows. It is therefore the carriage return after the digest that brings 302, and not 14
        // for the first line.
        QTest::newRow("carriage return") << raw << QByteArray("PLACEHOLDER-CR") << 302;
    }

    void refusedProof()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        // Proofs that must be fresh are made now.
        const QByteArray now = nowText();
        // toUpper() changes the digest alone, since the time line holds nothing but digits. The
        // carriage-return case alters both line ends.
        if (input == "PLACEHOLDER-ZEROS")
            input = proof("00" + now, "00" + now);
        else if (input == "PLACEHOLDER-UPPER")
            input = proof(now, now).toUpper();
        else if (input == "PLACEHOLDER-CR")
            input = proof(now, now).replace("\n", "\r\n");
        // The command word is unknown on purpose: had the tool looked at it before the proof, the
        // report would be "Unknown command" and the status 255.
        const ToolRun run = m_bundle->run({"NoSuchCommand", "a"}, options, input);
        QVERIFY(run.finished);
        QCOMPARE(run.err, "Err " + QByteArray::number(code) + "\n");
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.exitCode, 10);
    }

    // Proofs that pass reach the command: here an unknown word.
    void acceptedProof_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("as the application writes it") << QStringList() << QByteArray();
        // The far edge of the window, included. A proof from the future comes nearer as time
        // passes, so a slow start cannot push it out, and one attempt is enough.
        QTest::newRow("30000 ms ahead") << QStringList{"--offset", "30000"} << QByteArray();
        // The counterpart of "digest of the text with zeros": the same first line, but with the
        // digest of the bare number, is accepted.
        QTest::newRow("leading zeros") << QStringList{"--stdin", "raw"} << QByteArray("ZEROS");
        QTest::newRow("trailing letters") << QStringList{"--stdin", "raw"} << QByteArray("LETTERS");
    }

    void acceptedProof()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        const QByteArray now = nowText();
        if (input == "ZEROS")
            input = proof("00" + now, now);
        else if (input == "LETTERS")
            input = proof(now + "xyz", now);
        const ToolRun run = m_bundle->run({"NoSuchCommand"}, options, input);
        // Without arguments the report ends at the colon, with neither a blank nor a line feed
        // after it.
        QCOMPARE(run.err, QByteArray("Unknown command 'NoSuchCommand' with arguments:"));
        QCOMPARE(run.exitCode, 255);
    }

    // The window's ends, both included: the driver writes the proof at the
    // start of a millisecond, so the tool usually reads its clock within
    // the same one. A later millisecond can only make "30000 old" older and
    // "30001 ahead" nearer, so each case is tried until its edge was hit.
    void windowEdges()
    {
        bool oldAccepted = false;
        for (int attempt = 0; attempt < 20 && !oldAccepted; ++attempt) {
            const ToolRun run = m_bundle->run({"NoSuchCommand"}, {"--offset", "-30000", "--align"});
            // Either answer is allowed in one attempt, for a clock that has moved on turns 30000
            // ms old into 30001. Anything else, such as another error code, fails at once instead
            // of being tried again.
            QVERIFY(run.exitCode == 255 || run.err == "Err 301\n");
            oldAccepted = run.exitCode == 255;
        }
        QVERIFY2(oldAccepted, "a proof exactly 30000 ms old was never accepted");

        bool aheadRefused = false;
        // The mirror case: if the clock has moved on by one millisecond, 30001 ahead has become
        // 30000 ahead and is rightly accepted, so the loop goes on until a refusal is seen.
        for (int attempt = 0; attempt < 20 && !aheadRefused; ++attempt) {
            const ToolRun run = m_bundle->run({"NoSuchCommand"}, {"--offset", "30001", "--align"});
            QVERIFY(run.exitCode == 255 || run.err == "Err 301\n");
            aheadRefused = run.exitCode == 10;
        }
        QVERIFY2(aheadRefused, "a proof 30001 ms ahead was never refused");
    }

    void paths()
    {
        // The tool outside a bundle's Helpers.
        const QString looseTool = m_bundle->toolAt("Kalvix");
        QVERIFY(!looseTool.isEmpty());
        ToolRun run = m_bundle->run({"NoSuchCommand"}, {"--tool", looseTool});
        QCOMPARE(run.err, QByteArray("Err 401\n"));
        QCOMPARE(run.exitCode, 10);

        // Parents that are not the application of this bundle.
        const QString tool = m_bundle->tool();
        // "Fake.appQ" begins with the same letters as "Fake.app" and is still refused, so a bare
        // comparison of the path's beginning would not do. The last row passes under another
        // program name: the place of the parent counts there, not its file name.
        const QList<QPair<QString, QByteArray>> parents = {
            {"usr/bin/login", "Err 403\n"},
            {"Other.app/Contents/MacOS/Brellwick", "Err 403\n"},
            {"Fake.appQ/Contents/MacOS/Farrowen", "Err 403\n"},
            {"Fake.app/Contents/MacOS/Brellwick", "Unknown command 'NoSuchCommand' with arguments:"},
        };
        for (const auto& [relative, expected] : parents) {
            const QString driver = m_bundle->driverAt(relative);
            QVERIFY(!driver.isEmpty());
            // The tool stays the bundle's own while the driver moves, so a change in the answer
            // comes from the parent's path alone.
            run = m_bundle->run({"NoSuchCommand"}, {"--tool", tool}, QByteArray(), driver);
            QCOMPARE(run.err, relative == "usr/bin/login" ? QByteArray("Err 402\n") : expected);
        }
    }

    void reports_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("unknown with arguments") << QStringList{"Frobnicate", "a", "b"}
                                                << QByteArray("Unknown command 'Frobnicate' with arguments: a b");
        // One empty argument still brings its separating blank, so the report ends in "arguments:
        // " and can be told from a call with no argument at all.
        QTest::newRow("unknown, empty argument") << QStringList{"Frobnicate", ""}
                                                 << QByteArray("Unknown command 'Frobnicate' with arguments: ");
        QTest::newRow("wrong case") << QStringList{"openvpn"}
                                    << QByteArray("Unknown command 'openvpn' with arguments:");
        // Command words are compared with their case: the known word is "setInterfaceMtu",
        // although its neighbours such as "SetInterfaceUp" begin with a capital.
        QTest::newRow("capital S") << QStringList{"SetInterfaceMtu", "utun5", "1400"}
                                   << QByteArray("Unknown command 'SetInterfaceMtu' with arguments: utun5 1400");
        // Reports of a known command with bad arguments end in a line feed, those of an unknown
        // command do not. Callers that compare the text depend on both forms.
        QTest::newRow("missing state") << QStringList{"Interface", "Wi-Fi"}
                                       << QByteArray("Failure creating command 'Interface' with arguments: Wi-Fi, "
                                                     "error message: Missing argument: State\n");
        QTest::newRow("state word") << QStringList{"Interface", "Wi-Fi", "Up"}
                                    << QByteArray("Failure creating command 'Interface' with arguments: Wi-Fi Up, "
                                                  "error message: IllegalArgumentException: state=Up\n");
        QTest::newRow("nothing given") << QStringList{"SetInterfaceUp"}
                                       << QByteArray("Failure creating command 'SetInterfaceUp', error message: "
                                                     "Missing argument: interface_name\n");
        // The report lists the arguments as they were given, the surplus "more" included, while
        // the message names just the first one that failed.
        QTest::newRow("not a number") << QStringList{"setInterfaceMtu", "utun5", "abc", "more"}
                                      << QByteArray("Failure creating command 'setInterfaceMtu' with arguments: "
                                                    "utun5 abc more, error message: IllegalArgumentException: "
                                                    "mtu=abc\n");
        QTest::newRow("no servers") << QStringList{"SetNameServers", "Wi-Fi"}
                                    << QByteArray("Failure creating command 'SetNameServers' with arguments: Wi-Fi, "
                                                  "error message: Missing argument: <dns1> [dns2] [...]\n");
        QTest::newRow("option as address") << QStringList{"ProtectHost", "-net", "10.0.0.1"}
                                           << QByteArray("Failure creating command 'ProtectHost' with arguments: "
                                                         "-net 10.0.0.1, error message: "
                                                         "IllegalArgumentException: IPAddress=-net\n");
    }

    void reports()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const ToolRun run = m_bundle->run(arguments);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.exitCode, 255);
    }

    void execFailed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("not executable") << QByteArray("x") << 0644 << QByteArray("Permission denied");
        // The script exists and may be executed, yet the system answers "No such file or
        // directory" because it is the interpreter that is missing.
        QTest::newRow("interpreter missing") << QByteArray("#!/nonexistent/interpreter\n") << 0755
                                             << QByteArray("No such file or directory");
    }

    void execFailed()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QByteArray, reason);
        // The command's own program, broken.
        const QString program = m_bundle->helpers() + "wg";
        // Puts the recorder back even when a comparison below leaves the function early.
        // programStartsClean runs the same "wg" and would fail without it.
        const auto restore = qScopeGuard([this] { m_bundle->installHelper(KALVIX_TEST_RECORDER, "wg"); });
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // The content must be on disk before the run, and Linux refuses to execute a file that is
        // still open for writing.
        file.close();
        // Both modes leave the file writable by its owner alone, so the tool's test of the
        // program's path passes and the failure comes from the exec itself.
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), mode_t(mode)), 0);
        const ToolRun run = m_bundle->run({"GetWireGuardTransferInfo", program, "utun4"});
        QCOMPARE(run.err, "Exec failed (" + program.toUtf8() + "): " + reason);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(run.exitCode, 255);
    }

    // What the program finds when the tool has replaced itself: an empty
    // environment, the caller as its real user and group and root as its
    // effective and saved ones, no supplementary groups, umask 022, "/" as
    // working directory, no descriptor but 0 to 2, no signal ignored or
    // blocked. The caller here is nobody with a leaked descriptor, an ignored
    // SIGTERM and a blocked SIGUSR1; its output and status pass through.
    void programStartsClean()
    {
        // Without this, records left by an earlier run could satisfy the comparisons below.
        m_bundle->clearRecords();
        const ToolRun run = m_bundle->run({"GetWireGuardTransferInfo", m_bundle->helpers() + "wg", "utun4"},
                                          {"--as-nobody", "--leak-fd", "--disturb-signals"});
        QCOMPARE(run.out, QByteArray("recorded wg\n"));
        QCOMPARE(run.err, QByteArray());
        // 7 is the recorder's own status, distinct from the tool's 10 and 255, so it proves that
        // the program was reached.
        QCOMPARE(run.exitCode, 7);
        QCOMPARE(m_bundle->recordedEnvironment("wg"), QStringList());
        const QMap<QString, QString> info = m_bundle->recordedInfo("wg");
        // Real, effective and saved identity in this order; 65534 is nobody.
        QCOMPARE(info.value("uid"), QString("65534,0,0"));
        QCOMPARE(info.value("gid"), QString("65534,0,0"));
        QCOMPARE(info.value("groups"), QString("0"));
        QCOMPARE(info.value("umask"), QString("22"));
        QCOMPARE(info.value("cwd"), QString("/"));
        // Sorted because the order in which the descriptors were listed does not matter.
        QStringList fds = info.value("fds").split(',');
        fds.sort();
        QCOMPARE(fds, (QStringList{"0", "1", "2"}));
        // Masks as Linux shows them, one bit for a signal. Had the caller's settings survived,
        // SIGTERM (15) would show as 4000 among the ignored signals and SIGUSR1 (10) as 200 among
        // the blocked ones.
        QCOMPARE(info.value("SigIgn"), QString("0000000000000000"));
        QCOMPARE(info.value("SigBlk"), QString("0000000000000000"));
    }
};

HALVOREN_TEST_MAIN(TestKalvixCaller)
#include "tst_kalvixcaller.moc"
