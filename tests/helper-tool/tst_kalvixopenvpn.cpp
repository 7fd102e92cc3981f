// The OpenVPN command with the real engine, started by a caller without
// rights: the tool starts openvpn through the bundle's adapter, openvpn reads
// the tool's checked copy of the configuration and, holding, connects to the
// management listener on 127.0.0.1; its caller, and nobody else, can stop it
// with a signal. Configurations that would run code as root, files the
// caller cannot read and scrambling are refused.

#include "support/testsupport.h"

#include "fixtures/testpki.h"
#include "helper-tool/kalvixfixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

using namespace KalvixFixture;

// Runs the tool's OpenVPN command as a real process and watches it from outside. initTestCase
// builds one bundle with the real engines and one directory of configurations, which the tests
// share. A test that wants a running engine opens its listener first, because the port goes into
// the command line, then starts the command and lets holding() fetch the management connection.
// From there the engine is released or stopped, and the exit code is checked once it has ended.
// The refusal tests need no connection: they run the command to its end and compare its exit code
// and error text.
class TestKalvixOpenVpn : public QObject
{
    Q_OBJECT

private:
    // Owned by the class and null until initTestCase has passed its check for root. When that
    // check skips the run it stays null, which the delete in cleanupTestCase allows.
    FakeBundle* m_bundle = nullptr;
    // The directory given to the command as the place of the configuration. Pid files of the
    // engine go here too, so a test has to clear what an earlier row left.
    QTemporaryDir* m_config = nullptr;

    QStringList command(const QString& configFile, quint16 port, const QString& tlsCrypt = QString(),
                        const QString& scrambleMask = QString()) const
    {
        return {"OpenVPN", m_bundle->helpers() + "openvpn", m_config->path(), configFile, QString::number(port),
                "true", "true", "AES-256-GCM", "SHA256", tlsCrypt, "", "xormask", scrambleMask, "direct", "",
                "1", "false", "1", "192.0.2.1", "1.2", "1400"};
    }

    // Waits for openvpn to connect and hold; the management connection, or
    // null.
    static QTcpSocket* holding(QTcpServer& listener, QProcess& process)
    {
        // Without a connection the process gets five more seconds to end, so that the warning can
        // show what it wrote. The null result then fails the QVERIFY of the calling test.
        if (!listener.waitForNewConnection(15000)) {
            process.waitForFinished(5000);
            qWarning("openvpn did not connect: %s", (process.readAllStandardOutput() + process.readAllStandardError()).constData());
            return nullptr;
        }
        // The socket is a child of the listener. Callers put it in a scoped pointer declared after
        // the listener, so it is destroyed first and not twice.
        QTcpSocket* management = listener.nextPendingConnection();
        QByteArray received;
        // The greeting can arrive in several pieces, so it is gathered until the hold notice shows
        // or ten seconds pass without data.
        while (!received.contains(">HOLD:") && management->waitForReadyRead(10000))
            received += management->readAll();
        if (!received.startsWith(">INFO:OpenVPN Management Interface")
            || !received.contains(">HOLD:Waiting for hold release")) {
            qWarning("openvpn did not hold: %s", received.constData());
            // The caller takes over the socket on success alone, so a connection that failed the
            // check is released here.
            delete management;
            return nullptr;
        }
        return management;
    }

private slots:
    void initTestCase()
    {
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix, which starts openvpn as root");
        m_bundle = new FakeBundle(FakeBundle::RealEngines);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
        m_config = new QTemporaryDir;
        // QTemporaryDir makes its directory for the owner alone. Without this the unprivileged
        // caller could not reach the configurations, and tests would fail for the wrong reason.
        QCOMPARE(::chmod(QFile::encodeName(m_config->path()).constData(), 0755), 0);
        // Quoted words, a comment after a word, an inline block and a file
        // named with a blank: what openvpn reads back from the tool's copy.
        writeFile(m_config->filePath("client.ovpn"),
                  "client\ndev tun\nnobind # no fixed port\nca \"c a.crt\"\nauth-user-pass\n"
                  "verify-x509-name 'server one' name\nkey-direction 1\n<tls-auth>\n#key\n</tls-auth>\n");
        writeFile(m_config->filePath("c a.crt"), "certificate\n");
        writeFile(m_config->filePath("ca.crt"), "certificate\n");
        // Each of these six configurations begins with the same two harmless lines, so the third
        // line is what gets it refused.
        writeFile(m_config->filePath("up.ovpn"), "client\ndev tun\nup /bin/sh\n");
        writeFile(m_config->filePath("plugin.ovpn"), "client\ndev tun\n--plugin /tmp/x.so\n");
        writeFile(m_config->filePath("setenv.ovpn"),
                  "client\ndev tun\nsetenv opt log " + m_config->filePath("root.log").toUtf8() + "\n");
        writeFile(m_config->filePath("vtab.ovpn"),
                  "client\ndev tun\n\vlog " + m_config->filePath("root.log").toUtf8() + "\n");
        writeFile(m_config->filePath("genkey.ovpn"),
                  "client\ndev tun\ngenkey secret " + m_config->filePath("root.key").toUtf8() + "\n");
        writeFile(m_config->filePath("secret.ovpn"), "client\ndev tun\nca /etc/shadow\n");
        writeFile(m_config->filePath("tc.key"), "key\n");
        // Owned by root with mode 0600: root could read this key, the caller nobody cannot. The
        // last refusal by rights depends on that difference.
        QCOMPARE(::chmod(QFile::encodeName(m_config->filePath("tc.key")).constData(), 0600), 0);
    }

    void cleanupTestCase()
    {
        delete m_config;
        delete m_bundle;
    }

    void holdsOnTheManagementListener()
    {
        QTcpServer listener;
        // The listener belongs to the same user that starts the command, as it would with a real
        // caller.
        QVERIFY(listenAs(listener, nobody()));
        QScopedPointer<QProcess> process(m_bundle->start(command("client.ovpn", listener.serverPort()), nobody().driverOption()));

        QScopedPointer<QTcpSocket> management(holding(listener, *process));
        QVERIFY(management);

        management->write("signal SIGTERM\n");
        // waitForFinished below serves the process and not this socket, so without the flush the
        // command could stay in Qt's buffer and the engine would go on holding.
        management->flush();
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 0);
        const QByteArray log = process->readAllStandardOutput();
        QVERIFY2(log.contains("Signal received from management interface, exiting"), log.constData());
    }

    // The caller keeps its real identity in the engine, so it can stop what
    // it started; another user cannot.
    void stoppedByItsCaller_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 0; // openvpn ends by itself
        // SIGKILL is 9, so 137 is expected: the usual code for a process ended by a signal. The
        // engine cannot catch this one and has no exit status of its own to give.
        QTest::newRow("SIGKILL") << int(SIGKILL) << 128 + SIGKILL;
    }

    void stoppedByItsCaller()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QTcpServer listener;
        QVERIFY(listenAs(listener, nobody()));
        const QString pidFile = m_config->filePath("engine.pid");
        // Both rows use the same path. A pid left by the first row could otherwise be taken for
        // the engine of the second.
        QFile::remove(pidFile);
        QScopedPointer<QProcess> process(
            m_bundle->start(command("client.ovpn", listener.serverPort()), nobody().driverOption() << "--pid-file" << pidFile));
        QScopedPointer<QTcpSocket> management(holding(listener, *process));
        QVERIFY(management);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t engine = pid_t(file.readAll().trimmed().toInt());
        // toInt gives 0 for an empty or broken file, and a signal sent to pid 0 would go to the
        // sender's whole process group.
        QVERIFY(engine > 0);

        QFile status(QString("/proc/%1/status").arg(engine));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QByteArray ids = status.readAll();
        // The four numbers are the real, effective, saved and file system user. A signal is
        // permitted when the sender's real or effective user equals the target's real or saved
        // one, so the real user 65534 is what lets nobody stop a process that otherwise runs as
        // root.
        QVERIFY2(QRegularExpression("\nUid:\t65534\t0\t0\t0\n").match(QString::fromLatin1(ids)).hasMatch(), ids.constData());

        // The other user must try first, while the engine is alive. Once it has ended, the answer
        // would be that there is no such process instead of EPERM.
        QCOMPARE(killAs(anotherUser(), engine, signal), EPERM);
        QCOMPARE(killAs(nobody(), engine, signal), 0);
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), exitCode);
    }

    // The whole way with a real server, started by a caller without rights:
    // openvpn, root only as its effective user, reads the tool's copies of
    // the caller's files, makes its tun device, carries traffic and is
    // stopped by its caller.
    void connectsForItsCaller()
    {
        // Client and server get network namespaces of their own, joined by one link, so their
        // addresses and the tun device do not touch the machine's network.
        TestNamespace client("ovc", false);
        TestNamespace server("ovs", false);
        QVERIFY2(client.isValid() && server.isValid(), qPrintable(client.error() + server.error()));
        QVERIFY(client.linkTo(server, "10.79.0.1/24", "10.79.0.2/24"));

        QTemporaryDir serverFiles;
        const TlsIdentity identity = TestPki::service();
        writeFile(serverFiles.filePath("ca.pem"), TestPki::serviceCa().toPem());
        writeFile(serverFiles.filePath("server.pem"), identity.certificate.toPem());
        writeFile(serverFiles.filePath("server.key"), identity.key.toPem(), 0600);
        writeFile(serverFiles.filePath("server.conf"),
                  "dev tun\nproto udp\nlocal 10.79.0.2\nport 1194\ntopology subnet\nserver 10.80.0.0 255.255.255.0\n"
                  "ca " + QFile::encodeName(serverFiles.filePath("ca.pem")) + "\ncert "
                  + QFile::encodeName(serverFiles.filePath("server.pem")) + "\nkey "
                  + QFile::encodeName(serverFiles.filePath("server.key")) + "\ndh none\ndata-ciphers AES-256-GCM\n"
                  "verify-client-cert none\nusername-as-common-name\nscript-security 3\n"
                  "auth-user-pass-verify /bin/true via-env\nverb 3\n");
        QProcess serverProcess;
        serverProcess.setProcessChannelMode(QProcess::MergedChannels);
        serverProcess.start("ip", {"netns", "exec", server.name(), builtBundle() + "/Contents/Helpers/openvpn-engine",
                                   "--config", serverFiles.filePath("server.conf")});
        QByteArray serverLog;
        // The client starts only after the server reports that it is ready. Merged channels bring
        // the whole log here, also for the failure message.
        while (!serverLog.contains("Initialization Sequence Completed") && serverProcess.waitForReadyRead(15000))
            serverLog += serverProcess.readAll();
        QVERIFY2(serverLog.contains("Initialization Sequence Completed"), serverLog.constData());

        const UserDirectory files(nobody());
        QVERIFY(files.isValid());
        files.write("client.ovpn", "client\ndev tun\nproto udp\nnobind\nauth-user-pass\nca ca.pem\nverb 3\n");
        files.write("ca.pem", TestPki::serviceCa().toPem());

        QTcpServer listener;
        const User caller = nobody();
        QVERIFY(client.listenInside(listener, 0, &caller));
        const QString pidFile = files.filePath("engine.pid");
        const QStringList arguments = {"OpenVPN", m_bundle->helpers() + "openvpn", files.path(), "client.ovpn",
                                       QString::number(listener.serverPort()), "false", "true", "AES-256-GCM", "", "", "",
                                       "", "", "direct", "", "1", "false", "1", "10.79.0.2", "1.2", "0"};
        QScopedPointer<QProcess> process(
            m_bundle->start(arguments, nobody().driverOption() << "--netns" << client.name() << "--pid-file" << pidFile));
        QScopedPointer<QTcpSocket> management(holding(listener, *process));
        QVERIFY(management);
        // State messages are switched on before the hold is released, so the change to CONNECTED
        // cannot be missed.
        management->write("state on\nhold release\n");
        QByteArray received;
        bool credentialsSent = false;
        while (!received.contains(",CONNECTED,SUCCESS,") && management->waitForReadyRead(20000)) {
            received += management->readAll();
            // The received text keeps growing and the prompt stays in it, so the flag keeps the
            // credentials from being sent again on each later read.
            if (!credentialsSent && received.contains(">PASSWORD:Need 'Auth' username/password")) {
                management->write("username \"Auth\" caller\npassword \"Auth\" secret\n");
                credentialsSent = true;
            }
        }
        QVERIFY2(received.contains(",CONNECTED,SUCCESS,"), received.constData());

        QByteArray addresses;
        QVERIFY(client.ip({"-4", "addr", "show", "dev", "tun0"}, &addresses));
        QVERIFY2(addresses.contains("inet 10.80.0."), addresses.constData());
        QCOMPARE(client.exec("ping", {"-c1", "-W5", "10.80.0.1"}), 0);

        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        QCOMPARE(killAs(nobody(), pid_t(pid.readAll().trimmed().toInt()), SIGTERM), 0);
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 0);
        serverProcess.kill();
        serverProcess.waitForFinished();
    }

    void scramblingRefused()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        // The mask "abc" is what asks for scrambling. Exit code 1 and the prefix "openvpn:" show
        // that the refusal comes from the started program, not from the tool's argument check,
        // which ends with 255.
        const ToolRun run = m_bundle->run(command("client.ovpn", listener.serverPort(), QString(), "abc"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, QByteArray("openvpn: --scramble is not supported by this openvpn; choose a connection "
                                     "without scrambling\n"));
    }

    void refusedBeforeStart_data()
    {
        QTest::addColumn<QString>("configFile");
        QTest::addColumn<QString>("tlsCrypt");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QString>("refused");
        QTest::newRow("up script") << "up.ovpn" << "" << false << "configFile=up.ovpn";
        QTest::newRow("plugin") << "plugin.ovpn" << "" << false << "configFile=plugin.ovpn";
        QTest::newRow("log behind setenv opt") << "setenv.ovpn" << "" << false << "configFile=setenv.ovpn";
        QTest::newRow("log after a vertical tab") << "vtab.ovpn" << "" << false << "configFile=vtab.ovpn";
        QTest::newRow("key file written") << "genkey.ovpn" << "" << false << "configFile=genkey.ovpn";
        // This row and the next run as nobody, because root could read both files and the refusal
        // would not come about.
        QTest::newRow("a file nobody may read") << "secret.ovpn" << "" << true << "configFile=secret.ovpn";
        QTest::newRow("key nobody may read") << "client.ovpn" << "tc.key" << true << "tlscrypt=tc.key";
        QTest::newRow("absent") << "absent.ovpn" << "" << false << "configFile=absent.ovpn";
    }

    void refusedBeforeStart()
    {
        QFETCH(QString, configFile);
        QFETCH(QString, tlsCrypt);
        QFETCH(bool, asNobody);
        QFETCH(QString, refused);
        // No listener is opened for port 7505: the refusal comes while the command is being
        // created, before a connection matters.
        const ToolRun run = m_bundle->run(command(configFile, 7505, tlsCrypt),
                                          asNobody ? QStringList{"--as-nobody"} : QStringList());
        // A result of -1 shows as exit code 255, since a process hands on the low eight bits.
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray());
        // The text between start and end lists the arguments and changes with the temporary
        // directory, so the two ends are compared instead.
        QVERIFY2(run.err.startsWith("Failure creating command 'OpenVPN' with arguments: "), run.err.constData());
        QVERIFY2(run.err.endsWith(", error message: IllegalArgumentException: " + refused.toUtf8() + "\n"),
                 run.err.constData());
    }
};

HALVOREN_TEST_MAIN(TestKalvixOpenVpn)
#include "tst_kalvixopenvpn.moc"
