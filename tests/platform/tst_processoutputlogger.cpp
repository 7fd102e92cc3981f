// The output logger on real child processes: line splitting and trimming,
// partial lines, the byte-exact copies, the end, error and destruction
// lines, and the kind that never logs standard output.

#include "support/testsupport.h"

#include "fixtures/logcapture.h"
#include "platform/macos/processoutputlogger.h"

#include <QProcess>

namespace {

// The log line of one output line, as the debug stream writes it.
QString outputLine(const QString& channel, const QString& line)
{
    // The doubled spaces and the quotes are part of the compared text. "Test" is the name that the
    // tests hand to the logger.
    return QStringLiteral("\"Test\"  ===  %1  ==>>  \"%2\"").arg(channel, line);
}

// Status lines such as the one for the end of the process carry no arrow and drop out here, so the
// tests can compare the output lines alone, in the order they were logged.
QStringList outputLines(const LogCapture& log)
{
    QStringList lines;
    for (const QString& message : log.messages()) {
        if (message.contains(QLatin1String("==>>")))
            lines << message;
    }
    return lines;
}

// Runs sh -c with the script and waits for its end.
void runShell(QProcess& process, const QString& script)
{
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    // Only the start is awaited here; each test waits for output or for the end itself. A failing
    // QVERIFY leaves just this helper, so the calling test still runs on to its own checks.
    QVERIFY(process.waitForStarted(30000));
}

} // namespace

// Each test that starts a process attaches the logger first, so that no output or state change can
// come before the logger listens.
class TestProcessOutputLogger : public QObject
{
    Q_OBJECT

private slots:
    void linesAndCopies_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QByteArray>("stdOutCopy");

        QTest::newRow("one line") << "printf 'Enabled\\n'" << QStringList{outputLine("stdout", "Enabled")}
                                  << QByteArray("Enabled\n");
        // The empty line must show up as a log line with empty quotes; skipping it would leave two
        // lines instead of three.
        QTest::newRow("lines with an empty one between")
            << "printf 'a\\n\\nb\\n'"
            << QStringList{outputLine("stdout", "a"), outputLine("stdout", ""), outputLine("stdout", "b")}
            << QByteArray("a\n\nb\n");
        // The end of the process completes "last", which no line feed ever closed. The copy gets
        // no line feed added.
        QTest::newRow("last line without line feed")
            << "printf 'first\\nlast'" << QStringList{outputLine("stdout", "first"), outputLine("stdout", "last")}
            << QByteArray("first\nlast");
        // Trimming affects the log only: "  padded \r" is logged as "padded" and "\tx\r" as "x",
        // while the copy keeps each blank, tab and carriage return.
        QTest::newRow("white space and carriage returns")
            << "printf '  padded \\r\\n\\tx\\r\\n'"
            << QStringList{outputLine("stdout", "padded"), outputLine("stdout", "x")}
            << QByteArray("  padded \r\n\tx\r\n");
        // Standard error is logged under its own channel name and stays out of the copy of
        // standard output.
        QTest::newRow("standard error") << "printf 'oops\\n' >&2" << QStringList{outputLine("stderr", "oops")}
                                        << QByteArray();
        // No output means no line at all, not one empty line.
        QTest::newRow("nothing") << "true" << QStringList() << QByteArray();
    }

    void linesAndCopies()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, logged);
        QFETCH(QByteArray, stdOutCopy);

        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::logAndRetainProcessOutput("Test", process);
        runShell(process, script);
        QVERIFY(logger->waitForProcessFinished(30));
        QCOMPARE(outputLines(log), logged);
        QCOMPARE(logger->getStdOutCopy(), stdOutCopy);
        // Comparing the whole list also proves that the end is logged exactly once.
        QCOMPARE(log.matching("process finished with exit code:"),
                 QStringList{"\"Test\"  === process finished with exit code:  0 , exit status:  "
                             "QProcess::NormalExit  ==="});
    }

    void partialLineWaitsForTheRest()
    {
        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::logAndRetainProcessOutput("Test", process);
        // The second piece comes only when the test has seen the first.
        runShell(process, "printf ab; read line; printf 'c\\n'");
        QVERIFY(process.waitForReadyRead(30000));
        // "ab" has arrived without a line feed, so nothing may be logged yet.
        QVERIFY(outputLines(log).isEmpty());
        // This line feed ends the shell's read, and "c" with its line feed then completes the line
        // "abc".
        process.write("\n");
        QVERIFY(logger->waitForProcessFinished(30));
        QCOMPARE(outputLines(log), QStringList{outputLine("stdout", "abc")});
        QCOMPARE(logger->getStdOutCopy(), QByteArray("abc\n"));
    }

    void secretOutputIsKeptButNeverLogged()
    {
        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::retainSecretProcessOutput("Test", process);
        // One line goes to each channel, so the test can tell apart how the two are treated.
        runShell(process, "printf 'private-key\\tuJ5ajq3VcF4zMDc2fq5rLb2SbCmbu9wkdfH9YEXAMPLE=\\n'; "
                          "printf 'wg: failed\\n' >&2");
        QVERIFY(logger->waitForProcessFinished(30));
        QCOMPARE(logger->getStdOutCopy(),
                 QByteArray("private-key\tuJ5ajq3VcF4zMDc2fq5rLb2SbCmbu9wkdfH9YEXAMPLE=\n"));
        QCOMPARE(outputLines(log), QStringList{outputLine("stderr", "wg: failed")});
        // This searches all messages for a piece of the key, not just the output lines, so a leak
        // in some other wording would fail too.
        QVERIFY(log.matching("uJ5ajq3").isEmpty());
        // A single notice stands in the log in place of the output.
        QCOMPARE(log.matching("stdout not logged").size(), 1);
    }

    void loggingOnlyKeepsNoCopy()
    {
        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::logProcessOutput("Test", process);
        runShell(process, "printf 'Enabled\\n'");
        QVERIFY(logger->waitForProcessFinished(30));
        QCOMPARE(outputLines(log), QStringList{outputLine("stdout", "Enabled")});
        // The copy is asked for before the log is checked: it is empty although the process did
        // print, and the warning is there exactly once.
        QVERIFY(logger->getStdOutCopy().isEmpty());
        QCOMPARE(log.matching("Warning, misconfiguration: stdout was not kept in memory").size(), 1);
    }

    void failedStartLogsTheError()
    {
        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::logProcessOutput("Test", process);
        process.start(QStringLiteral("/nonexistent/program"), QStringList());
        // QProcess emits no finished signal when a program fails to start, so the waits here
        // cannot rely on one.
        QVERIFY(!logger->waitForProcessStarted(30));
        // The error is the only line with the logger's name; no end line may follow it.
        QCOMPARE(log.matching("\"Test\""),
                 QStringList{"\"Test\"  === an error occurred:  QProcess::FailedToStart  ==="});
        // A process that never ran counts as finished.
        QVERIFY(logger->waitForProcessFinished(30));
    }

    void killedProcessLogsCrashAndEnd()
    {
        LogCapture log;
        QProcess process;
        const auto logger = ProcessOutputLogger::logProcessOutput("Test", process);
        // With exec, sleep takes the place of the shell, so the kill hits sleep itself and leaves
        // no child behind that holds the output pipe open.
        runShell(process, "printf 'started\\n'; exec sleep 300");
        // Killing before the output has arrived could lose the line that the test expects first.
        QVERIFY(process.waitForReadyRead(30000));
        process.kill();
        QVERIFY(logger->waitForProcessFinished(30));
        const QStringList lines = log.matching("\"Test\"");
        QCOMPARE(lines.value(0), outputLine("stdout", "started"));
        QVERIFY(lines.contains("\"Test\"  === an error occurred:  QProcess::Crashed  ==="));
        // For a process ended by a signal, QProcess on Unix gives the signal number as exit code,
        // here 9 for SIGKILL. The check before this one ensures that the list is not empty when
        // last() is called.
        QCOMPARE(lines.last(), QStringLiteral("\"Test\"  === process finished with exit code:  9 , exit status:  "
                                              "QProcess::CrashExit  ==="));
    }

    void destroyedProcessIsLogged()
    {
        LogCapture log;
        // The process lives on the heap so that it can be destroyed while the logger still exists.
        auto* process = new QProcess;
        const auto logger = ProcessOutputLogger::logProcessOutput("Test", *process);
        delete process;
        QCOMPARE(log.matching("process destroyed"), QStringList{"\"Test\"  === process destroyed  ==="});
        // The process object is gone by now, so the wait has to succeed from what the logger
        // itself remembers.
        QVERIFY(logger->waitForProcessFinished(1));
    }

    void finishedProcessNeedsNoWait()
    {
        QProcess process;
        const auto logger = ProcessOutputLogger::logProcessOutput("Test", process);
        runShell(process, "true");
        // The end is handled here, before the logger is asked. Its wait must therefore go by the
        // state and not by a signal that has already passed.
        QVERIFY(process.waitForFinished(30000));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(logger->waitForProcessFinished(30));
        // The limit is in milliseconds: wide enough for a slow machine, yet it exposes a wait that
        // runs on after the end.
        QVERIFY(timer.elapsed() < 5000);
    }
};

HALVOREN_TEST_MAIN(TestProcessOutputLogger)
#include "tst_processoutputlogger.moc"
