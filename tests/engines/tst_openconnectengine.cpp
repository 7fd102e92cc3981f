// The bundle's openconnect on its own: the command lines it takes, and the
// user it runs as when started as root for an ordinary caller, as the
// set-uid tool starts it. The test stands in for the application: it
// listens on the two ports and reads what the engine sends first. The
// whole tunnel against a real server is the end-to-end test's.

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString builtEngine()
{
    return TestSupport::bundleDir() + "/Contents/Helpers/openconnect";
}

struct User
{
    uid_t uid = 0;
    gid_t gid = 0;
};

User nobody()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? User{entry->pw_uid, entry->pw_gid} : User{65534, 65534};
}

// Runs the program as `user`, without supplementary groups.
void runAs(QProcess& process, const User& user)
{
    process.setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0
            || ::setresuid(user.uid, user.uid, user.uid) != 0)
            ::_exit(126);
    });
}

// The real, effective, saved and file-system ids of a "Uid:" or "Gid:" line.
QStringList ids(qint64 pid, const QByteArray& key)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return QString::fromLatin1(line.mid(key.size())).simplified().split(' ');
    }
    return {};
}

} // namespace

class TestOpenConnectEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(builtEngine()), qPrintable(builtEngine())); }

    void refusedCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        const QStringList ports = {"--vek-port-cmd-fd", "7001", "--vek-port-cmd-fd-write", "7002"};
        const QStringList tail = {"--script", "/nowhere", "--reconnect-timeout", "30"};
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("no scheme") << QStringList{"vpn.example"} + ports + tail;
        QTest::newRow("plain HTTP") << QStringList{"http://vpn.example/"} + ports + tail;
        QTest::newRow("no command port") << QStringList{"https://vpn.example/", "--vek-port-cmd-fd-write", "7002"} + tail;
        QTest::newRow("port 0") << QStringList{"https://vpn.example/", "--vek-port-cmd-fd", "0", "--vek-port-cmd-fd-write",
                                               "7002"} + tail;
        QTest::newRow("port too large") << QStringList{"https://vpn.example/", "--vek-port-cmd-fd", "65536",
                                                       "--vek-port-cmd-fd-write", "7002"} + tail;
        QTest::newRow("port with sign") << QStringList{"https://vpn.example/", "--vek-port-cmd-fd", "+7001",
                                                       "--vek-port-cmd-fd-write", "7002"} + tail;
        QTest::newRow("port after white space") << QStringList{"https://vpn.example/", "--vek-port-cmd-fd", " 7001",
                                                               "--vek-port-cmd-fd-write", "7002"} + tail;
        QTest::newRow("no script") << QStringList{"https://vpn.example/"} + ports + QStringList{"--reconnect-timeout", "30"};
        QTest::newRow("reconnect time-out 0") << QStringList{"https://vpn.example/"} + ports
                                                     + QStringList{"--script", "/nowhere", "--reconnect-timeout", "0"};
        QTest::newRow("unknown option") << QStringList{"https://vpn.example/"} + ports + tail + QStringList{"--cookie", "x"};
        QTest::newRow("value missing") << QStringList{"https://vpn.example/"} + ports + QStringList{"--script"};
    }

    void refusedCommandLines()
    {
        QFETCH(QStringList, arguments);
        QProcess engine;
        engine.start(builtEngine(), arguments);
        QVERIFY(engine.waitForFinished(30000));
        QCOMPARE(engine.exitCode(), 1);
        QVERIFY2(engine.readAllStandardError().startsWith("openconnect: usage: "), qPrintable(arguments.join(' ')));
    }

    // Started as root for an ordinary caller, the engine makes root its
    // real user and keeps the caller as saved user: the caller may still
    // stop it, but neither look into it nor use it otherwise.
    void userOfTheRun()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: the engine is made set-uid root for this test");
        // A set-uid copy the caller can reach.
        QTemporaryDir directory(TestSupport::buildDir() + "/engine-XXXXXX");
        QVERIFY(directory.isValid());
        QVERIFY(::chmod(QFile::encodeName(directory.path()).constData(), 0755) == 0);
        const QString engine = directory.filePath("openconnect");
        QVERIFY(QFile::copy(builtEngine(), engine));
        QVERIFY(::chown(QFile::encodeName(engine).constData(), 0, 0) == 0);
        QVERIFY(::chmod(QFile::encodeName(engine).constData(), 04755) == 0);

        QTcpServer command;
        QTcpServer status;
        QVERIFY(command.listen(QHostAddress::LocalHost) && status.listen(QHostAddress::LocalHost));
        const User caller = nobody();
        QProcess process;
        runAs(process, caller);
        process.start(engine, {"https://vpn.example/", "--vek-port-cmd-fd", QString::number(command.serverPort()),
                               "--vek-port-cmd-fd-write", QString::number(status.serverPort()), "--script",
                               "/nowhere", "--reconnect-timeout", "30"});
        QVERIFY(process.waitForStarted(15000));
        QVERIFY(QTest::qWaitFor([&] { return command.hasPendingConnections(); }, 30000));
        QTcpSocket* connection = command.nextPendingConnection();
        QVERIFY(QTest::qWaitFor([&] { return connection->canReadLine(); }, 15000));
        QCOMPARE(connection->readLine(), QByteArray(">REQUEST_TRUSTED_CA_CERTIFICATES\n"));
        QVERIFY(QTest::qWaitFor([&] { return status.hasPendingConnections(); }, 15000));

        const QString callerUid = QString::number(caller.uid);
        const QString callerGid = QString::number(caller.gid);
        QCOMPARE(ids(process.processId(), "Uid:"), QStringList({"0", "0", callerUid, "0"}));
        QCOMPARE(ids(process.processId(), "Gid:"), QStringList({"0", "0", callerGid, "0"}));

        // The caller cannot look into it.
        QProcess look;
        runAs(look, caller);
        look.start("ls", {QStringLiteral("/proc/%1/fd").arg(process.processId())});
        QVERIFY(look.waitForFinished(15000));
        QVERIFY(look.exitCode() != 0);

        // But it may stop it, and it ends at once and cleanly.
        QProcess stop;
        runAs(stop, caller);
        stop.start("kill", {"-TERM", QString::number(process.processId())});
        QVERIFY(stop.waitForFinished(15000));
        QCOMPARE(stop.exitCode(), 0);
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }
};

HALVOREN_TEST_MAIN(TestOpenConnectEngine)
#include "tst_openconnectengine.moc"
