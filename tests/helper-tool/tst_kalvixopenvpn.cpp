// The OpenVPN command with the real engine: the tool starts openvpn through
// the bundle's adapter, and openvpn, holding, connects to the management
// listener on 127.0.0.1. Configurations that would run code as root, files
// the caller cannot read and scrambling are refused.

#include "support/testsupport.h"

#include "helper-tool/kalvixfixture.h"

#include <QFile>
#include <QScopedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace KalvixFixture;

class TestKalvixOpenVpn : public QObject
{
    Q_OBJECT

private:
    FakeBundle* m_bundle = nullptr;
    QTemporaryDir* m_config = nullptr;

    QStringList command(const QString& configFile, quint16 port, const QString& tlsCrypt = QString(),
                        const QString& scrambleMask = QString()) const
    {
        return {"OpenVPN", m_bundle->helpers() + "openvpn", m_config->path(), configFile, QString::number(port),
                "true", "true", "AES-256-GCM", "SHA256", tlsCrypt, "", "xormask", scrambleMask, "direct", "",
                "1", "false", "1", "192.0.2.1", "1.2", "1400"};
    }

private slots:
    void initTestCase()
    {
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix, which starts openvpn as root");
        m_bundle = new FakeBundle(FakeBundle::RealEngines);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
        m_config = new QTemporaryDir;
        QCOMPARE(::chmod(QFile::encodeName(m_config->path()).constData(), 0755), 0);
        writeFile(m_config->filePath("client.ovpn"),
                  "client\ndev tun\nnobind\nca ca.crt\nauth-user-pass\n");
        writeFile(m_config->filePath("ca.crt"), "certificate\n");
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
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QScopedPointer<QProcess> process(m_bundle->start(command("client.ovpn", listener.serverPort())));

        QVERIFY2(listener.waitForNewConnection(15000), process->readAllStandardError().constData());
        QScopedPointer<QTcpSocket> management(listener.nextPendingConnection());
        QByteArray received;
        while (!received.contains(">HOLD:") && management->waitForReadyRead(10000))
            received += management->readAll();
        QVERIFY2(received.startsWith(">INFO:OpenVPN Management Interface"), received.constData());
        QVERIFY2(received.contains(">HOLD:Waiting for hold release"), received.constData());

        management->write("signal SIGTERM\n");
        management->flush();
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 0);
        const QByteArray log = process->readAllStandardOutput();
        QVERIFY2(log.contains("Signal received from management interface, exiting"), log.constData());
    }

    void scramblingRefused()
    {
        const ToolRun run = m_bundle->run(command("client.ovpn", 7505, QString(), "abc"));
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
        const ToolRun run = m_bundle->run(command(configFile, 7505, tlsCrypt),
                                          asNobody ? QStringList{"--as-nobody"} : QStringList());
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("Failure creating command 'OpenVPN' with arguments: "), run.err.constData());
        QVERIFY2(run.err.endsWith(", error message: IllegalArgumentException: " + refused.toUtf8() + "\n"),
                 run.err.constData());
    }
};

HALVOREN_TEST_MAIN(TestKalvixOpenVpn)
#include "tst_kalvixopenvpn.moc"
