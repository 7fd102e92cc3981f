// The handler of fatal signals, in a program of its own that holds it as
// the back end does: on a signal it kills the OpenVPN process it knows and
// replaces the program by its "--cleanup" run; without its executable it
// kills itself.

#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A line counts as the handler's when it begins with one of these texts. The two kill-failure
// texts are here although the clean-up rows do not expect them: should one be written there, it
// shows up as an extra line and the comparison fails.
const QStringList HandlerTexts = {"Exiting gracefully...", "Kill VPN process", "Execute ", "Error: exact path",
                                  "Try to kill itself", "Kill Error"};

// The handler's lines among everything the program wrote to standard error.
QStringList handlerLines(const QByteArray& errorOutput)
{
    QStringList lines;
    for (const QByteArray& raw : errorOutput.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        for (const QString& text : HandlerTexts) {
            if (line.startsWith(text)) {
                lines << line;
                break;
            }
        }
    }
    return lines;
}

// Tells from the process's stat entry whether it still runs. An entry that cannot be opened means
// the process is gone, and a zombie, dead but not yet waited for, does not count as running
// either.
bool running(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    // The state letter follows the program name in parentheses, and that name may hold blanks or a
    // ")" of its own. In "812 (a) b) S 1" only the last ")" leads, two characters on, to the "S".
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// Waits until the process has ended (a zombie counts as ended).
bool ended(qint64 pid)
{
    // A pidfd becomes readable when its process ends. Unlike waitpid() this also works for a
    // process that is not a child of this one.
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    // ESRCH says that no such process is left, which is the wanted end. With another error nothing
    // is known, so the answer is false.
    if (fd < 0)
        return errno == ESRCH;
    pollfd watch = {fd, POLLIN, 0};
    // poll() gives 1 once the process has ended, 0 after 30 seconds and -1 on an error, so only 1
    // counts as ended.
    const bool done = ::poll(&watch, 1, 30000) == 1;
    ::close(fd);
    return done;
}

// The started program and the process id it reported for OpenVPN. QProcess cannot be copied, so a
// test makes the Subject itself and start() fills it through a reference; the id stays 0 until
// then.
struct Subject
{
    QProcess process;
    qint64 openVpn = 0;
};

// Starts the program and waits until it holds the handler.
bool start(Subject& subject, const QString& program, const QStringList& arguments,
           const QProcessEnvironment& environment)
{
    subject.process.setProcessEnvironment(environment);
    subject.process.start(program, arguments);
    if (!subject.process.waitForStarted(30000))
        return false;
    // One read may bring just part of the line, so this waits until a line end has come. The 30
    // seconds are for each wait, not for the whole loop.
    while (!subject.process.canReadLine()) {
        if (!subject.process.waitForReadyRead(30000))
            return false;
    }
    const QByteArray ready = subject.process.readLine().trimmed();
    // The program has to name a number even when it knows no process: "ready 0" passes, while a
    // bare "ready " loses its blank in trimmed() and is refused.
    if (!ready.startsWith("ready "))
        return false;
    // The id begins after the six characters of "ready ": "ready 4711" gives 4711. toLongLong()
    // gives 0 for text that is no number.
    subject.openVpn = ready.mid(6).toLongLong();
    return true;
}

} // namespace

// Both tests start the program through start(), which returns only after its "ready" line, so the
// signal cannot come before the handler is in place. They then compare the exit, the handler's
// lines in their order, the record file and what became of the OpenVPN process.
class TestSigTermHandler : public QObject
{
    Q_OBJECT

private slots:
    void replacesItselfByTheCleanUpRun_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("openVpn");
        QTest::addColumn<bool>("killed");
        QTest::newRow("SIGTERM, no tunnel") << int(SIGTERM) << QString() << false;
        QTest::newRow("SIGTERM, OpenVPN running") << int(SIGTERM) << "running" << true;
        QTest::newRow("SIGINT, OpenVPN running") << int(SIGINT) << "running" << true;
        QTest::newRow("SIGQUIT, OpenVPN ended") << int(SIGQUIT) << "ended" << false;
        QTest::newRow("SIGABRT, OpenVPN failed to start") << int(SIGABRT) << "failed" << false;
    }

    void replacesItselfByTheCleanUpRun()
    {
        QFETCH(int, signal);
        QFETCH(QString, openVpn);
        QFETCH(bool, killed);

        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString record = directory.filePath("record");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HALVOREN_SIGNAL_RECORD", record);
        // Set just for the rows that expect a kill, whose record must carry a second line,
        // "reaped", checked at the end.
        if (killed)
            environment.insert("HALVOREN_SIGNAL_REAP", "1");

        Subject subject;
        const QStringList arguments = openVpn.isEmpty() ? QStringList() : QStringList{"--openvpn", openVpn};
        QVERIFY(start(subject, PLATFORM_SIGTERM_SUBJECT, arguments, environment));
        // An id is reported for "running" and "failed"; without a tunnel and for "ended" it is 0.
        // The "failed" row therefore has a live process that the handler must not touch.
        QCOMPARE(subject.openVpn != 0, openVpn == "running" || openVpn == "failed");
        const qint64 pid = subject.process.processId();
        QCOMPARE(::kill(pid_t(pid), signal), 0);
        QVERIFY(subject.process.waitForFinished(60000));
        // Replacing a program keeps its process id, so QProcess sees the end of the clean-up run
        // here. Had the signal itself ended the program, this would be CrashExit.
        QCOMPARE(subject.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(subject.process.exitCode(), 0);

        QStringList expected{"Exiting gracefully..."};
        if (killed)
            expected << "Kill VPN process";
        expected << "Execute " + QFileInfo(PLATFORM_SIGTERM_SUBJECT).absoluteFilePath() + " --cleanup";
        QCOMPARE(handlerLines(subject.process.readAllStandardError()), expected);

        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Each line is fetched with value(), which gives an empty array for a missing one, so a
        // short record fails the comparison instead of stopping the test program. The first line
        // holds arguments that each end in a zero byte.
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The same process, now the clean-up run: its file name and the option.
        QCOMPARE(lines.value(0), QFileInfo(PLATFORM_SIGTERM_SUBJECT).fileName().toUtf8() + '\0' + "--cleanup" + '\0');
        if (killed) {
            // Signal 9 is SIGKILL, and the id must be the one reported at the start: the right
            // process was killed, and it was not left as a zombie.
            QCOMPARE(lines.value(1), "reaped " + QByteArray::number(subject.openVpn) + " signal 9");
        } else if (subject.openVpn != 0) {
            QVERIFY2(running(subject.openVpn), "a process the handler no longer knows is left alone");
            ::kill(pid_t(subject.openVpn), SIGKILL);
        }
    }

    // The program runs from a copy because "--delete-self" removes its executable, which the other
    // test still needs.
    void killsItselfWithoutItsExecutable()
    {
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString copy = directory.filePath("Brellwick");
        QVERIFY(QFile::copy(PLATFORM_SIGTERM_SUBJECT, copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HALVOREN_SIGNAL_RECORD", directory.filePath("record"));

        Subject subject;
        QVERIFY(start(subject, copy, {"--openvpn", "running", "--delete-self"}, environment));
        // Checked before the signal goes out: with the file still there the handler could run the
        // clean-up and the test would prove nothing.
        QVERIFY(!QFile::exists(copy));
        // Read while the program runs, as processId() is 0 once it has finished and the expected
        // last line needs the number.
        const qint64 pid = subject.process.processId();
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        QVERIFY(subject.process.waitForFinished(60000));
        // CrashExit is how QProcess reports a process ended by a signal.
        QCOMPARE(subject.process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(handlerLines(subject.process.readAllStandardError()),
                 (QStringList{"Exiting gracefully...", "Kill VPN process", "Error: exact path of Halvoren unknown.",
                              "Try to kill itself " + QString::number(pid)}));
        QVERIFY(!QFile::exists(directory.filePath("record")));
        // Killing OpenVPN does not depend on the executable, so it must have happened here too.
        // ended() waits for it, as a process may take a moment to go after its signal.
        QVERIFY(ended(subject.openVpn));
    }
};

HALVOREN_TEST_MAIN(TestSigTermHandler)
#include "tst_sigtermhandler.moc"
