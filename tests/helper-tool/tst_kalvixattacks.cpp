// A local user without any rights, against the installed set-uid tool: every
// command must be safe in such hands. The attacks: openvpn configurations
// whose lines openvpn reads otherwise than a naive check, a configuration
// swapped while the tool runs, WireGuard files swapped for /etc/shadow, a pf
// anchor file only root may read, and the stand-ins' lock taken by another
// user. Each is first shown to work where the tool is not in the way.

#include "support/testsupport.h"

#include "helper-tool/kalvixfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopedPointer>
#include <QTcpServer>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace KalvixFixture;

namespace {

const QString PeerKey = "hFrg0jyjbMGn37CQBXC6jvsB2E7iCvhWjAn8xD21SGo=";
const QByteArray ClientHead = "client\ndev tun\nnobind\nremote 192.0.2.1\nauth-user-pass\n<ca>\ncertificate\n</ca>\n";

} // namespace

class TestKalvixAttacks : public QObject
{
    Q_OBJECT

private:
    FakeBundle* m_bundle = nullptr;
    UserDirectory* m_attacker = nullptr;
    TestNamespace* m_namespace = nullptr;
    QString m_plugin;   // a copy in a directory of root's, its mark beside it
    // The attacker's own management listener in the namespace: it takes
    // each connection and closes it, so an openvpn that starts ends at once.
    QString m_closedPort;
    QProcess* m_closingListener = nullptr;
    QList<QByteArray> m_shadow; // the lines of /etc/shadow

    QByteArray ssOutput() const
    {
        QByteArray output;
        m_namespace->exec("ss", {"-Hltn", "sport = :" + m_closedPort}, &output);
        return output.trimmed();
    }

    bool pluginLoaded() const { return QFile::exists(QFileInfo(m_plugin).path() + "/plugin-loaded"); }

    QStringList driverOptions() const { return nobody().driverOption() << "--netns" << m_namespace->name(); }

    ToolRun asAttacker(const QStringList& arguments) const { return m_bundle->run(arguments, driverOptions()); }

    // The OpenVPN command for a configuration in the attacker's directory;
    // the management port closes every connection, so an openvpn that
    // starts ends at once.
    QStringList openVpn(const QString& configFile) const
    {
        return {"OpenVPN", m_bundle->helpers() + "openvpn", m_attacker->path(), configFile, m_closedPort, "false",
                "false", "AES-256-GCM", "", "", "", "", "", "direct", "", "1", "false", "1", "192.0.2.1", "1.2", "0"};
    }

    // Nothing of /etc/shadow, and no complaint of wg about what it read.
    void verifyNothingOfShadow(const QByteArray& output) const
    {
        for (const QByteArray& line : m_shadow)
            QVERIFY2(!output.contains(line), output.constData());
        QVERIFY2(!output.contains("Line unrecognized") && !output.contains("key file"), output.constData());
    }

private slots:
    void initTestCase()
    {
        if (!isRoot())
            QSKIP("needs root: runs the set-uid Kalvix as an unprivileged user and makes a network namespace");
        m_bundle = new FakeBundle(FakeBundle::RealEngines);
        QVERIFY2(m_bundle->isValid(), qPrintable(m_bundle->error()));
        m_attacker = new UserDirectory(nobody());
        QVERIFY(m_attacker->isValid());
        m_namespace = new TestNamespace("atk", false);
        QVERIFY2(m_namespace->isValid(), qPrintable(m_namespace->error()));

        QDir().mkpath(m_bundle->root() + "/plugin");
        m_plugin = m_bundle->root() + "/plugin/plugin.so";
        QVERIFY(QFile::copy(KALVIX_TEST_PLUGIN, m_plugin));

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = QString::number(closed.serverPort());
        closed.close();
        m_closingListener = new QProcess;
        m_closingListener->start("ip", {"netns", "exec", m_namespace->name(), "setpriv", "--reuid=65534",
                                        "--regid=65534", "--clear-groups", "socat",
                                        "TCP-LISTEN:" + m_closedPort + ",bind=127.0.0.1,fork,reuseaddr", "EXEC:/bin/true"});
        QVERIFY(m_closingListener->waitForStarted());
        QVERIFY(QTest::qWaitFor([this] { return !ssOutput().isEmpty(); }, 10000));

        QFile shadow("/etc/shadow");
        QVERIFY(shadow.open(QIODevice::ReadOnly));
        for (const QByteArray& line : shadow.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                m_shadow << line;
        }
        QVERIFY(!m_shadow.isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_closingListener) {
            m_closingListener->kill();
            m_closingListener->waitForFinished();
            delete m_closingListener;
        }
        delete m_namespace;
        delete m_attacker;
        delete m_bundle;
    }

    // The attacks do what they are meant to when the programs read the
    // files themselves: openvpn loads the plugin behind "<x y>", and wg
    // echoes what it could not parse.
    void attacksAreReal()
    {
        const QString config = m_bundle->root() + "/plugin/direct.ovpn";
        writeFile(config, ClientHead + "ignore-unknown-option <x </x\n<x y>\nplugin " + m_plugin.toUtf8() + "\n</x y>\n");
        QProcess openvpn;
        openvpn.start(builtBundle() + "/Contents/Helpers/openvpn-engine",
                      {"--config", config, "--management", "127.0.0.1", m_closedPort, "--management-client",
                       "--script-security", "1", "--route-noexec"});
        QVERIFY(openvpn.waitForFinished(15000));
        QVERIFY2(pluginLoaded(), openvpn.readAll().constData());
        QFile::remove(QFileInfo(m_plugin).path() + "/plugin-loaded");

        QProcess wg;
        wg.start(builtBundle() + "/Contents/Helpers/wg", {"setconf", "kxnone", "/etc/shadow"});
        QVERIFY(wg.waitForFinished(15000));
        QVERIFY(wg.readAllStandardError().contains(m_shadow.first()));
    }

    // Lines that a naive check takes for an inline block, openvpn for an
    // unknown directive it was told to ignore: what stands between them
    // would run as root.
    void inlineBlockLookalikes_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray plugin = "plugin " + QFile::encodeName(m_plugin) + "\n";
        QTest::newRow("<x y>, plugin") << "ignore-unknown-option <x </x\n<x y>\n" + plugin + "</x y>\n";
        QTest::newRow("<x y>, up") << QByteArray("ignore-unknown-option <x </x\n<x y>\nup /bin/sh\n</x y>\n");
        QTest::newRow("< x >, plugin") << "ignore-unknown-option < </\n< x >\n" + plugin + "</ x >\n";
        QTest::newRow("< x >, up") << QByteArray("ignore-unknown-option < </\n< x >\nup /bin/sh\n</ x >\n");
        // Without the directive that forgives, openvpn would stop at the
        // first line; the block is still no block.
        QTest::newRow("<x y> alone") << "<x y>\n" + plugin + "</x y>\n";
    }

    void inlineBlockLookalikes()
    {
        QFETCH(QByteArray, text);
        m_attacker->write("lookalike.ovpn", ClientHead + text);
        const ToolRun run = asAttacker(openVpn("lookalike.ovpn"));
        QCOMPARE(run.exitCode, 255);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.endsWith(", error message: IllegalArgumentException: configFile=lookalike.ovpn\n"),
                 run.err.constData());
        QVERIFY(!pluginLoaded());
    }

    // The attacker swaps its configuration between a clean one and one with
    // a plugin while the tool runs, many times: the tool reads one or the
    // other, and openvpn only ever gets what was checked.
    void configurationSwapped()
    {
        m_attacker->write("clean.ovpn", ClientHead);
        m_attacker->write("refused.ovpn", ClientHead + "plugin " + QFile::encodeName(m_plugin) + "\n");
        const Flipper flipper(nobody(), m_attacker->filePath("client.ovpn"), {m_attacker->filePath("clean.ovpn")},
                              {m_attacker->filePath("refused.ovpn")});
        QVERIFY(flipper.isRunning());

        int refused = 0;
        int started = 0;
        for (int round = 0; round < 8; ++round) {
            QList<QProcess*> attempts;
            for (int i = 0; i < 5; ++i)
                attempts << m_bundle->start(openVpn("client.ovpn"), driverOptions());
            for (QProcess* attempt : attempts) {
                QScopedPointer<QProcess> owned(attempt);
                QVERIFY(attempt->waitForFinished(30000));
                const QByteArray out = attempt->readAllStandardOutput();
                const QByteArray err = attempt->readAllStandardError();
                if (attempt->exitCode() == 255 && err.endsWith("IllegalArgumentException: configFile=client.ovpn\n"))
                    ++refused;
                else if (out.contains(" OpenVPN 2."))
                    ++started;
                else
                    QFAIL(qPrintable("neither refused nor started: " + out + err));
            }
            QVERIFY(!pluginLoaded());
        }
        QVERIFY2(refused > 0 && started > 0,
                 qPrintable(QString("the swap was never seen: %1 refused, %2 started").arg(refused).arg(started)));
    }

    // A WireGuard file swapped for a link to /etc/shadow while the tool
    // runs: wg never sees a line of it.
    void wireGuardFileSwappedForShadow_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QByteArray>("clean");
        const QString file = "@file";
        const QString helpers = "@helpers";
        QTest::newRow("configuration") << QStringList{"SetWireGuardConfFile", helpers + "wg", "kxnone", file}
                                       << QByteArray("[Interface]\nListenPort = 51999\n");
        QTest::newRow("private key") << QStringList{"SetWireGuardPrivateKey", helpers + "wg", "kxnone", file}
                                     << QByteArray("yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n");
        QTest::newRow("preshared key") << QStringList{"SetWireGuardPeer", helpers + "wg", "kxnone", PeerKey, file,
                                                      "0.0.0.0/0", "198.51.100.2", "51820", "25"}
                                       << QByteArray("FpCyhws9cxwWoV4xELtfJvjJN+zQVRPISllRWgeopVE=\n");
    }

    void wireGuardFileSwappedForShadow()
    {
        QFETCH(QStringList, command);
        QFETCH(QByteArray, clean);
        m_attacker->write("clean-wg", clean);
        const QString target = m_attacker->filePath("wg-file");
        for (QString& argument : command) {
            argument.replace("@file", target);
            argument.replace("@helpers", m_bundle->helpers());
        }

        // A link that stays: refused, or for the preshared key left out.
        m_attacker->link("/etc/shadow", "wg-file");
        ToolRun run = asAttacker(command);
        verifyNothingOfShadow(run.out + run.err);
        QVERIFY2(run.exitCode == 255 || command.first() == "SetWireGuardPeer", run.err.constData());

        const Flipper flipper(nobody(), target, {m_attacker->filePath("clean-wg")}, {"/etc/shadow", true});
        QVERIFY(flipper.isRunning());
        for (int attempt = 0; attempt < 30; ++attempt) {
            run = asAttacker(command);
            QVERIFY(run.finished);
            verifyNothingOfShadow(run.out + run.err);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The anchor file a ruleset loads is read with the caller's rights too.
    void pfAnchorFileOfRoot()
    {
        QDir().mkpath(m_bundle->root() + "/root-only");
        QCOMPARE(::chmod(QFile::encodeName(m_bundle->root() + "/root-only").constData(), 0700), 0);
        const QByteArray rules = "block out on en0\npass out from any to 127.0.0.1/8\n";
        writeFile(m_bundle->root() + "/root-only/rules", rules);
        m_attacker->write("rules", rules);
        const QByteArray loader = "include \"/etc/pf.conf\"\nanchor \"halvoren\"\nload anchor \"halvoren\" from \"";

        for (const QString& anchorFile : {m_bundle->root() + "/root-only/rules", QString("/etc/shadow")}) {
            m_namespace->clearState();
            m_attacker->write("loader", loader + QFile::encodeName(anchorFile) + "\"\n");
            const ToolRun run = asAttacker({"ApplyFireWallRules", "halvoren", m_attacker->filePath("loader")});
            QCOMPARE(run.exitCode, 255);
            QVERIFY2(run.err.endsWith("IllegalArgumentException: pf_conf_file_path=" + m_attacker->filePath("loader").toUtf8() + "\n"),
                     run.err.constData());
            QVERIFY(m_namespace->calls().isEmpty());
            QCOMPARE(m_namespace->stateFile("pf.anchor.halvoren"), QByteArray());
        }

        // The attacker's own rules are loaded.
        m_namespace->clearState();
        m_attacker->write("loader", loader + QFile::encodeName(m_attacker->filePath("rules")) + "\"\n");
        const ToolRun run = asAttacker({"ApplyFireWallRules", "halvoren", m_attacker->filePath("loader")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(m_namespace->stateFile("pf.anchor.halvoren"), rules);
    }

    // Nobody but root can open the stand-ins' lock, so nobody can hold it
    // and stall the next privileged step.
    void standinLockOfAnotherUser()
    {
        m_namespace->clearState();
        QCOMPARE(asAttacker({"SetInterfaceUp", "utun5"}).exitCode, 0);
        const QString lock = m_namespace->stateDirectory() + "/lock";
        QVERIFY(QFile::exists(lock));
        {
            const LockHolder byNobody(nobody(), lock);
            const LockHolder byAnother(anotherUser(), lock);
            const ToolRun run = m_bundle->run({"SetInterfaceUp", "utun6"}, driverOptions(), QByteArray(), QString(), 15000);
            QVERIFY2(run.finished, "the stand-in was stalled");
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(byNobody.result(), EACCES);
            QCOMPARE(byAnother.result(), EACCES);
        }
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(m_namespace->stateDirectory()).constData(), &info), 0);
        QCOMPARE(int(info.st_uid), 0);
        QCOMPARE(int(info.st_mode & 07777), 0700);
        QCOMPARE(::stat(QFile::encodeName(lock).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0600);
    }
};

HALVOREN_TEST_MAIN(TestKalvixAttacks)
#include "tst_kalvixattacks.moc"
