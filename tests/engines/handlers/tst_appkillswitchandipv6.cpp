// The application kill switch and the IPv6 handler. The kill switch kills
// real processes (copies of sleep under names of the test's own); when it
// is not armed, the log shows that no killall was started. IPv6 is
// switched through a recording operating-system layer.

#include "support/testsupport.h"

#include "handlertestdoubles.h"

#include "config/backendsettings.h"
#include "engines/handlers/appkillswitchhandler.h"
#include "engines/handlers/bindipv6handler.h"
#include "engines/openvpn/openvpngenericstate.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <unistd.h>

namespace {

// One state per letter: C CONNECTED, R RECONNECTING, W WAIT; T the end of
// the tunnel program, F a failed start.
void replay(AppKillSwitchHandler& handler, const QString& events)
{
    // The events are plain calls made in string order, without an event loop, so the handler has
    // seen them all when this returns. Only C, R, W and T have a case of their own: every other
    // letter counts as a failed start, so a typo in a row acts like F.
    for (const QChar letter : events) {
        switch (letter.toLatin1()) {
        case 'C':
            handler.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.2", "203.0.113.5"));
            break;
        case 'R':
            handler.onState(OpenVpnStateReconnecting("ping-restart"));
            break;
        case 'W':
            handler.onState(OpenVpnStateWait());
            break;
        case 'T':
            handler.onOpenVpnTerminated();
            break;
        default:
            handler.onOpenVpnFailedToStart();
            break;
        }
    }
}

} // namespace

// The kill switch is judged mainly by the "Terminating program" lines in the captured log, and
// once by real processes that must die. IPv6 is judged by the exact list of calls that reaches the
// operating-system layer.
class TestAppKillSwitchAndIpv6 : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_programs;

    // A copy of sleep under the name given; its path.
    QString sleeper(const QString& name)
    {
        const QString path = m_programs.filePath(name);
        // QFile::copy refuses an existing target, and one test starts the same name twice, so a
        // copy already made is used again. If copying fails, the empty path keeps the process from
        // starting and the caller's waitForStarted check fails.
        if (!QFile::exists(path) && !QFile::copy("/bin/sleep", path))
            return QString();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    // Qt Test runs this after each test function and each data row, so a kill list or arming
    // choice set by one row does not reach the next.
    void cleanup() { TestSupport::clearSettings(); }

    void killsTheListedProgramsOnADrop()
    {
        // The process id in the names keeps a kill by name from hitting sleepers of another test
        // run at the same time.
        const QString tag = QString::number(::getpid());
        const QString listed = "kswa" + tag;
        const QString other = "kswb" + tag;
        const QString spared = "kswc" + tag;
        BackendSettings settings;
        settings.setTerminateProcessesOnDisconnect(true);
        settings.setProcessKillList({listed, other});
        // QProcess can be neither copied nor moved, hence the pointers. The spared sleeper is
        // still running at the end; the QProcess destructor kills it.
        std::vector<std::unique_ptr<QProcess>> running;
        // The first name is started twice, so one kill by name has to end both. Indexes 0 to 2 are
        // listed programs, index 3 is the spared one.
        for (const QString& name : {listed, listed, other, spared}) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(sleeper(name), {"60"});
            QVERIFY(running.back()->waitForStarted());
        }

        AppKillSwitchHandler handler;
        // Not armed before the first connection.
        LogCapture log;
        // The arming setting is left untouched here, so this step rests on its default: a
        // reconnect before any CONNECTED kills nothing.
        replay(handler, "WR");
        QVERIFY(log.matching("Terminating program").isEmpty());
        replay(handler, "CR");
        // One line for each listed name, not for each process: two names give 2, though three
        // processes die.
        QCOMPARE(log.matching("Terminating program").size(), 2);
        for (int i = 0; i < 3; ++i) {
            // The wait is shorter than the 60 seconds of sleep, so a first sleeper that was not
            // killed fails here instead of ending by itself. CrashExit then tells death by a
            // signal from a normal end.
            QVERIFY(running[i]->waitForFinished(30000));
            QCOMPARE(running[i]->exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(running[3]->state(), QProcess::Running);
    }

    void whenItKills_data()
    {
        QTest::addColumn<bool>("armAfterFirstConnection");
        QTest::addColumn<QString>("events");
        // The kill list holds one name in these rows, so the number of log lines equals the number
        // of drops acted on.
        QTest::addColumn<int>("drops");
        QTest::newRow("never connected, then the end") << true << "WRRT" << 0;
        QTest::newRow("failed start") << true << "F" << 0;
        // Both R and the final T count, which gives 3. The second R follows no new connection, so
        // arming must last once it is reached.
        QTest::newRow("each reconnect after a connection, and the end") << true << "CRRCT" << 3;
        QTest::newRow("armed at once: first reconnect") << false << "WR" << 1;
        QTest::newRow("armed at once: the end") << false << "T" << 1;
        QTest::newRow("armed at once: a failed start still kills nothing") << false << "F" << 0;
        QTest::newRow("other states kill nothing") << false << "CWCW" << 0;
    }

    void whenItKills()
    {
        QFETCH(bool, armAfterFirstConnection);
        QFETCH(QString, events);
        QFETCH(int, drops);
        // No process of this name is started: the log line alone is counted, whether or not there
        // is something to kill.
        const QString name = "kswd" + QString::number(::getpid());
        BackendSettings settings;
        settings.setArmKillswitchAfterFirstConnection(armAfterFirstConnection);
        settings.setProcessKillList({name});
        AppKillSwitchHandler handler;
        LogCapture log;
        replay(handler, events);
        QCOMPARE(log.matching("Terminating program").size(), drops);
    }

    // The list is read at each drop; an empty one starts nothing.
    void listReadAtEachDrop()
    {
        BackendSettings settings;
        settings.setArmKillswitchAfterFirstConnection(false);
        settings.setProcessKillList({});
        AppKillSwitchHandler handler;
        LogCapture log;
        replay(handler, "R");
        QVERIFY(log.matching("Terminating program").isEmpty());
        // The same handler stays in use, so only a fresh read of the list can change the result.
        // The log is captured across both drops: 0 lines from the first and 1 from the second.
        settings.setProcessKillList({"kswe" + QString::number(::getpid())});
        replay(handler, "R");
        QCOMPARE(log.matching("Terminating program").size(), 1);
    }

    void ipv6_data()
    {
        QTest::addColumn<bool>("disableNeeded");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("switched off, on at the end")
            << true << true << QStringList{"disableIPv6", "enableIPv6onAllInterfaces"};
        QTest::newRow("switched off, on after a failed start")
            << true << false << QStringList{"disableIPv6", "enableIPv6onAllInterfaces"};
        QTest::newRow("not needed: still switched on at the end")
            << false << true << QStringList{"enableIPv6onAllInterfaces"};
    }

    void ipv6()
    {
        QFETCH(bool, disableNeeded);
        QFETCH(bool, terminated);
        QFETCH(QStringList, calls);
        NeutralOsAbstraction os;
        BindIpv6Handler handler(os);
        RecordingCommand command;
        command.ipv6DisableNeeded = disableNeeded;
        handler.onOpenVpnPrepareArguments(command);
        // The handler may ask the command this one question and must add nothing to it, since
        // every other call would show up in the journal.
        QCOMPARE(command.calls, QStringList{"isIPv6DisableNeeded"});
        // Neither a reconnect nor a lost management connection ends the run. The exact comparison
        // at the end would show an extra call made here, such as IPv6 being switched on too early.
        handler.onState(OpenVpnStateReconnecting("ping-restart"));
        handler.onManagementSocketDisconnected();
        if (terminated)
            handler.onOpenVpnTerminated();
        else
            handler.onOpenVpnFailedToStart();
        QCOMPARE(os.calls, calls);
    }
};

HALVOREN_TEST_MAIN(TestAppKillSwitchAndIpv6)
#include "tst_appkillswitchandipv6.moc"
