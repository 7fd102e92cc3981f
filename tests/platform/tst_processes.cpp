// The process utilities with real programs: a synchronous run with its
// limits and output, fire-and-forget scripts that end, overrun, crash or
// never start, killall against copies of sleep under names of the test's
// own, and the user's program names from ps.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "platform/macos/fireandforgetprocess.h"
#include "platform/macos/killall.h"
#include "platform/macos/processlist.h"
#include "platform/macos/systemcommand.h"
#include "platform/macos/systemprograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

// Runs real programs through the process utilities and judges them by results, log lines and
// reported errors. Reports gathers the message and detail that a fire-and-forget process passes to
// its callback, and sleeperNamed() supplies programs whose names can be killed or searched for
// without touching other processes. The fire-and-forget tests hold no object: they keep the event
// loop turning until the log says that the process was destructed, and only then are their reports
// complete.
struct Reports
{
    QList<QPair<QString, QString>> list;
    FireAndForgetProcess::Report callback()
    {
        // The lambda keeps a pointer to this object, so a Reports must stay in place and outlive
        // the process. The tests ensure this by waiting for the destruction message before they
        // return.
        return [this](QString message, QString detail) { list.append({message, detail}); };
    }
};

// A copy of sleep under a name no other process on the machine has.
QString sleeperNamed(const QTemporaryDir& directory, const QString& name)
{
    const QString path = directory.filePath(name);
    // An empty path tells the caller that the copy failed.
    if (!QFile::copy(QStringLiteral("/bin/sleep"), path))
        return QString();
    // The owner needs the execute right for QProcess to start the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

// Where a test waits, its limit of 30 seconds is a bound for slow machines and not an expected
// duration, since the waits end as soon as their condition holds.
class TestProcesses : public QObject
{
    Q_OBJECT

private slots:
    void systemCommandKeepsTheOutput()
    {
        // The doubled backslash leaves "\n" for the shell's printf to turn into a line end.
        // "noise" goes to standard error and must not appear in the output.
        SystemCommand command(QFileInfo("/bin/sh"), {"-c", "printf 'key\\n'; echo noise >&2"});
        LogCapture log;
        QVERIFY(command.execute(30000, 30000));
        // The output is kept untrimmed, final line end included, so a caller that wants the bare
        // key has to trim it.
        QCOMPARE(command.getStdOutAsString(), QStringLiteral("key\n"));
        QCOMPARE(log.matching("returned with exit code"), QStringList{"sh returned with exit code 0"});
    }

    // An empty "logged" column means that no particular message is asked for. The finish limit is
    // in milliseconds: 200 cuts off a sleep of 30 seconds.
    void systemCommandFailures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("finishLimit");
        QTest::addColumn<QString>("logged");
        QTest::newRow("exit code") << "/bin/sh" << QStringList{"-c", "echo partial; exit 3"} << 30000
                                   << "sh returned with exit code 3";
        QTest::newRow("missing") << "/nonexistent/wg" << QStringList{"genkey"} << 30000
                                 << "Can not execute /nonexistent/wg , file not found";
        QTest::newRow("finish limit") << "/bin/sleep" << QStringList{"30"} << 200 << "";
        // "$$" is the shell's own process number, so it ends by a signal and never returns an exit
        // code. That must count as a failure too.
        QTest::newRow("killed") << "/bin/sh" << QStringList{"-c", "kill -9 $$"} << 30000 << "";
    }

    void systemCommandFailures()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, finishLimit);
        QFETCH(QString, logged);
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        {
            // The inner block destroys the command before the clock is read, so a destructor that
            // waited for the 30-second sleep would break the limit of 20 seconds.
            SystemCommand command{QFileInfo(program), arguments};
            QVERIFY(!command.execute(30000, finishLimit));
            // A failing exit code does not discard what the program wrote before it. The other
            // rows write nothing.
            if (QString(QTest::currentDataTag()) == "exit code")
                QCOMPARE(command.getStdOutAsString(), QStringLiteral("partial\n"));
            else
                QVERIFY(command.getStdOutAsString().isEmpty());
        }
        // An overrun program ends with the object, long before its time.
        QVERIFY(clock.elapsed() < 20000);
        if (!logged.isEmpty())
            QVERIFY2(log.messages().contains(logged), qPrintable(log.messages().join('\n')));
        // The missing file is noticed before any attempt to start, so the line announcing the run
        // must not be there.
        if (QString(QTest::currentDataTag()) == "missing")
            QVERIFY(log.matching("Executing:").isEmpty());
    }

    void fireAndForgetScriptThatEnds()
    {
        Reports reports;
        LogCapture log;
        FireAndForgetProcess::execute("After Connect Script", 30, "/bin/sh", {"-c", "exit 1"}, reports.callback());
        // QTRY_VERIFY processes events while it waits, and the process needs them to notice its
        // end and delete itself. A plain sleep here would never see the message.
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("was destructed.").isEmpty(), 30000);
        // Any exit code is only logged.
        QVERIFY(reports.list.isEmpty());
        QCOMPARE(log.matching("FireAndForgetProcess After Connect Script"),
                 (QStringList{"FireAndForgetProcess After Connect Script executing: /bin/sh -c exit 1",
                              "FireAndForgetProcess After Connect Script finished with exit code 1",
                              "FireAndForgetProcess After Connect Script was destructed."}));
    }

    void fireAndForgetScriptThatNeverStarts()
    {
        Reports reports;
        LogCapture log;
        FireAndForgetProcess::execute("Before Connect Script", 1, "/nonexistent/script.sh", reports.callback());
        // A failed start has to destroy the object as well, or it would stay behind for good,
        // having no process whose end could trigger it.
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("was destructed.").isEmpty(), 30000);
        QCOMPARE(reports.list.size(), 1);
        QCOMPARE(reports.list[0].first, QStringLiteral("Before Connect Script failed to start."));
        QCOMPARE(reports.list[0].second, QStringLiteral("Path: /nonexistent/script.sh"));
        QCOMPARE(log.matching("FireAndForgetProcess Before Connect Script failed to start").size(), 1);
        // Its time-out never ran: a second of waiting brings no kill.
        QTest::qWait(1500);
        QCOMPARE(reports.list.size(), 1);
        QVERIFY(log.matching("did not terminate").isEmpty());
    }

    void fireAndForgetScriptThatCrashes()
    {
        Reports reports;
        LogCapture log;
        // The shell sends itself a segmentation fault signal. Unlike the exit code 1 in the
        // earlier test, which is merely logged, an end by signal is reported to the caller.
        FireAndForgetProcess::execute("After Disconnect Script", 30, "/bin/sh", {"-c", "kill -SEGV $$"},
                                      reports.callback());
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("was destructed.").isEmpty(), 30000);
        QCOMPARE(reports.list.size(), 1);
        QCOMPARE(reports.list[0].first, QStringLiteral("After Disconnect Script has crashed."));
        QCOMPARE(reports.list[0].second, QStringLiteral("Path: /bin/sh"));
    }

    void fireAndForgetScriptThatOverruns()
    {
        Reports reports;
        LogCapture log;
        QElapsedTimer clock;
        clock.start();
        FireAndForgetProcess::execute("Before Connect Script", 1, "/bin/sleep", {"30"}, reports.callback());
        QTRY_VERIFY_WITH_TIMEOUT(!reports.list.isEmpty(), 30000);
        // The kill must not come early: the limit of 1 second has to pass in full.
        QVERIFY(clock.elapsed() >= 1000);
        QCOMPARE(reports.list[0].first,
                 QStringLiteral("Before Connect Script was killed,\nbecause it did not terminate within 1 seconds!"));
        QCOMPARE(reports.list[0].second, QStringLiteral("Path: /bin/sleep"));
        QTRY_VERIFY_WITH_TIMEOUT(!log.matching("was destructed.").isEmpty(), 30000);
        // Checked again after the destruction, because QProcess also treats a killed program as
        // crashed. The overrun must not be followed by a second report saying so.
        QCOMPARE(reports.list.size(), 1);
        QVERIFY(log.matching("in destructor, process was killed but is still alive").isEmpty());
    }

    void killAllKillsEachNamedProgram()
    {
        QTemporaryDir directory;
        // The test's own process number makes the names unique, so killall cannot hit a sleeper of
        // another run going on at the same time.
        const QString tag = QString::number(::getpid());
        const QString first = sleeperNamed(directory, "kasa" + tag);
        const QString second = sleeperNamed(directory, "kasb" + tag);
        const QString spared = sleeperNamed(directory, "kasc" + tag);
        QVERIFY(!first.isEmpty() && !second.isEmpty() && !spared.isEmpty());
        std::vector<std::unique_ptr<QProcess>> sleepers;
        // The first program is started twice to show that one name ends all its processes. The
        // order fixes the indexes below: 0 to 2 must die and 3 must live.
        for (const QString& program : {first, first, second, spared}) {
            sleepers.push_back(std::make_unique<QProcess>());
            sleepers.back()->start(program, {"60"});
            QVERIFY(sleepers.back()->waitForStarted());
        }

        LogCapture log;
        KillAll({"kasa" + tag, "kasb" + tag}).execute();
        const QString killall = SystemPrograms::path(SystemPrograms::Program::KillAll);
        QCOMPARE(log.matching("Terminating program: "),
                 (QStringList{QString("Terminating program: %1 -9 kasa%2").arg(killall, tag),
                              QString("Terminating program: %1 -9 kasb%2").arg(killall, tag)}));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(sleepers[i]->waitForFinished(30000));
            // Signal 9 shows up as a crash exit, which tells a kill apart from a sleep that simply
            // ran out.
            QCOMPARE(sleepers[i]->exitStatus(), QProcess::CrashExit);
        }
        // Its name differs from the killed ones by a single letter, so only an exact match spares
        // it. The QProcess destructor ends it when the vector goes, before the directory with its
        // program is removed.
        QCOMPARE(sleepers[3]->state(), QProcess::Running);
    }

    // A name starting with a dash would be taken by killall as an option, and one with a slash is
    // a path and not a name. Control characters such as a line end or a tab are refused as well.
    void killAllRefusesNamesThatAreNoNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("option") << "-HUP";
        QTest::newRow("dash") << "-";
        QTest::newRow("path") << "/usr/bin/sleep";
        QTest::newRow("relative path") << "bin/sleep";
        QTest::newRow("line end") << "sleep\n-u root";
        QTest::newRow("tab") << "sle\tep";
    }

    void killAllRefusesNamesThatAreNoNames()
    {
        QFETCH(QString, name);
        QVERIFY(!KillAll::isAcceptableName(name));
        LogCapture log;
        KillAll({name}).execute();
        QVERIFY(log.matching("Terminating program").isEmpty());
        // A refused name is logged once and no killall runs for it.
        QCOMPARE(log.matching("Refusing to terminate").size(), 1);
        // Blanks inside a name and a dash after the first letter are allowed, so the filter does
        // not shut out ordinary program names.
        QVERIFY(KillAll::isAcceptableName("Google Chrome Helper"));
        QVERIFY(KillAll::isAcceptableName("a-b"));
    }

    void processNamesOfAListing()
    {
        ProcessList list;
        const QByteArray own = QByteArray::number(::getuid());
        // Any number other than the user's own will do, as the listing is only text and the
        // account need not exist.
        const QByteArray other = QByteArray::number(::getuid() + 1);
        // Mixes the awkward cases: both kinds of line end, a user number with and without leading
        // blanks, a path whose last part contains a blank, another user's program, a name
        // occurring twice, an empty line and one without a number.
        const QByteArray listing = "  UID COMM\r\n"
                                   "  " + own + " /Applications/My App.app/Contents/MacOS/My App\r\n"
                                   + own + " /usr/sbin/zsh\n"
                                   "  " + other + " /usr/sbin/secret\n"
                                   "  " + own + " zsh\n"
                                   "\n"
                                   "  " + own + " Brellwick\n"
                                   "  " + own + " bash\n"
                                   "garbage line\n";
        // Paths are cut to their last part, zsh appears once although listed twice, and the other
        // user's program is gone. Sorting ignores case: otherwise the capitals of "Brellwick" and
        // "My App" would come before "bash".
        QCOMPARE(list.processNamesOf(listing), (QStringList{"bash", "Brellwick", "My App", "zsh"}));
        QVERIFY(list.processNamesOf(QByteArray()).isEmpty());
    }

    void processNamesOfTheUser()
    {
        QTemporaryDir directory;
        const QString name = "plst" + QString::number(::getpid());
        QProcess sleeper;
        // If copying failed, the path is empty and the check on the next line fails, so no
        // separate test is needed.
        sleeper.start(sleeperNamed(directory, name), {"60"});
        QVERIFY(sleeper.waitForStarted());
        LogCapture log;
        const QStringList names = ProcessList().getProcessNames();
        QVERIFY2(names.contains(name), qPrintable(names.join(',')));
        // The heading of the ps listing must not pass for a program, whichever of the two titles
        // it carries.
        QVERIFY(!names.contains("COMMAND") && !names.contains("COMM"));
        QCOMPARE(log.matching("Listing running processes using: ").size(), 1);
        sleeper.kill();
        // Waits for the killed sleeper to be gone before its QProcess and the directory holding
        // its program are destroyed.
        sleeper.waitForFinished();
    }
};

HALVOREN_TEST_MAIN(TestProcesses)
#include "tst_processes.moc"
