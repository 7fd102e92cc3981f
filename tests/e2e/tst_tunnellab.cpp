// The tunnel lab itself, and the bundle's openvpn adapter against both
// kinds of server: a client openvpn started straight in the client
// namespace, without the application.

#include "support/testsupport.h"

#include "fixtures/labopenvpnserver.h"
#include "fixtures/tunnellab.h"

#include <QDir>
#include <QFile>

// Runs openvpn clients inside a lab's client namespace and judges them by the text they log and by
// pings through the tunnel. Each test builds a TunnelLab of its own and checks isValid() before
// using it. The tunnel tests then add a server, start a client through startClient and wait for a
// telling line in its output; the server has to come first, because the client's files and
// arguments are made from its options and keys. The last test needs neither, and works on the
// lab's default route and the thread's namespace alone.
class TestTunnelLab : public QObject
{
    Q_OBJECT

private:
    // A client run of the bundle's openvpn with the arguments the helper
    // tool gives it (the data cipher fixed, as the application asks).
    LabProcess* startClient(TunnelLab& lab, const LabOpenVpnServer& server, const QString& name,
                            const QString& program = "openvpn",
                            QStringList cipherArguments = QStringList())
    {
        // An empty list stands for the default, so a caller cannot ask for no cipher arguments at
        // all; a list with entries replaces both default options.
        if (cipherArguments.isEmpty())
            cipherArguments = QStringList{"--ncp-disable", "--cipher", server.options().cipher};
        // One directory for each client name: two clients of the same name in one lab would
        // overwrite each other's files.
        const QString directory = lab.directory() + "/" + name;
        QDir().mkpath(directory);
        // The keys are file names relative to the directory given with --cd, so they have to match
        // the names in the argument list below and the ca.crt passed to clientConfiguration.
        const QMap<QString, QByteArray> files = {
            {"client.ovpn", server.clientConfiguration("ca.crt")},
            {"ca.crt", server.caCertificate()},
            {"tc.key", server.tlsCryptKey()},
            {"credentials", server.options().username.toUtf8() + "\n" + server.options().password.toUtf8() + "\n"},
        };
        for (auto file = files.begin(); file != files.end(); ++file) {
            if (!TestSupport::writeFile(directory + "/" + file.key(), file.value()))
                return nullptr;
        }
        QString error;
        LabProcess* client = lab.startInClient(
            name, TestSupport::bundleDir() + "/Contents/Helpers/" + program,
            QStringList{"--cd", directory, "--config", "client.ovpn"} + cipherArguments
                + QStringList{"--auth", server.options().auth, "--tls-crypt", "tc.key", "--auth-user-pass",
                              "credentials", "--route-noexec", "--tls-version-min", "1.2"},
            &error);
        // The caller gets only a null pointer, so the reason has to be printed here.
        if (!client)
            qWarning() << error;
        return client;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips every test of the class, so the tests themselves need not
        // ask again.
        const QString why = TunnelLab::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void tunnelThroughTheLab_data()
    {
        // QFETCH needs exactly the type given here; the protocol travels as an int and is cast
        // back to the enum in the test.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("negotiates");
        QTest::addColumn<QString>("cipher");
        QTest::newRow("UDP, negotiating") << int(LabOpenVpnServer::UDP) << true << "AES-256-GCM";
        QTest::newRow("TCP, negotiating") << int(LabOpenVpnServer::TCP) << true << "AES-128-GCM";
        // Uses the default program; the same server settings with openvpn-engine are expected to
        // fail in notNegotiatingServerNeedsTheFallback.
        QTest::newRow("UDP, not negotiating") << int(LabOpenVpnServer::UDP) << false << "AES-256-CBC";
    }

    void tunnelThroughTheLab()
    {
        QFETCH(int, protocol);
        QFETCH(bool, negotiates);
        QFETCH(QString, cipher);
        // Outside the block, since the name is still needed once the lab is destroyed.
        QString clientNamespace;
        {
            // The block ends the lab's life before the namespaces are listed below.
            TunnelLab lab;
            QVERIFY2(lab.isValid(), qPrintable(lab.error()));
            clientNamespace = lab.clientNamespace();
            LabOpenVpnServer::Options options;
            options.protocol = LabOpenVpnServer::Protocol(protocol);
            options.negotiatesCipher = negotiates;
            options.cipher = cipher;
            auto* server = lab.add<LabOpenVpnServer>(options);
            QVERIFY2(server, qPrintable(lab.error()));

            LabProcess* client = startClient(lab, *server, "client");
            QVERIFY(client);
            QVERIFY2(client->waitForOutput("Initialization Sequence Completed", 60000), client->output().constData());
            const QByteArray log = client->output();
            // The quotes make the whole name count: the second row looks for 'AES-128-GCM',
            // closing quote included.
            QVERIFY2(log.contains("Data Channel: cipher '" + cipher.toUtf8() + "'"), log.constData());
            QVERIFY2(log.contains("dhcp-option DNS " + server->tunnelAddress().toUtf8()), log.constData());
            QVERIFY2(log.contains("dhcp-option DOMAIN lab.example"), log.constData());
            QVERIFY2(log.contains("route " + server->pushedRoute().toUtf8()), log.constData());
            QVERIFY2(log.contains("topology subnet"), log.constData());
            // With --route-noexec the client does not install the pushed route, so the ping goes
            // to the server's own tunnel address and not to a host behind that route.
            QVERIFY(lab.pingFromClient(server->tunnelAddress()));
        }
        QByteArray namespaces;
        QProcess list;
        list.start("ip", {"netns", "list"});
        QVERIFY(list.waitForFinished());
        QVERIFY(!list.readAll().contains(clientNamespace.toUtf8()));
    }

    // What the adapter's fallback cipher is for: the engine alone, with the
    // cipher fixed but no fallback, cannot talk to a server that does not
    // negotiate.
    void notNegotiatingServerNeedsTheFallback()
    {
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        LabOpenVpnServer::Options options;
        options.negotiatesCipher = false;
        options.cipher = "AES-256-CBC";
        auto* server = lab.add<LabOpenVpnServer>(options);
        QVERIFY2(server, qPrintable(lab.error()));
        // The list given here keeps startClient from adding --ncp-disable and --cipher.
        LabProcess* client = startClient(lab, *server, "client", "openvpn-engine", {"--data-ciphers", "AES-256-CBC"});
        QVERIFY(client);
        QVERIFY2(client->waitForOutput("negotiated cipher not allowed", 60000), client->output().constData());
        QVERIFY(!client->output().contains("Initialization Sequence Completed"));
    }

    void wrongPasswordRefused()
    {
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        auto* server = lab.add<LabOpenVpnServer>();
        QVERIFY2(server, qPrintable(lab.error()));
        // Changed before the client starts, so that its first login already meets the other pair.
        QVERIFY(server->setAcceptedCredentials("someone", "else"));
        LabProcess* client = startClient(lab, *server, "client");
        QVERIFY(client);
        QVERIFY2(client->waitForOutput("AUTH_FAILED", 60000), client->output().constData());
    }

    void defaultRoute()
    {
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        QByteArray routes;
        QVERIFY(lab.ipInClient({"route", "show", "default"}, &routes));
        QVERIFY2(routes.contains("default via 10.200.0.1"), routes.constData());
        QVERIFY(lab.addServerAddress("10.200.0.3"));
        QVERIFY(lab.setClientDefaultRoute("10.200.0.3"));
        QVERIFY(lab.ipInClient({"route", "show", "default"}, &routes));
        QVERIFY2(routes.contains("default via 10.200.0.3"), routes.constData());
        QVERIFY(lab.removeClientDefaultRoute());
        QVERIFY(lab.ipInClient({"route", "show", "default"}, &routes));
        // Without a default route ip prints nothing, which is what tells removal from replacement.
        QVERIFY(routes.trimmed().isEmpty());

        // The test's own thread in the client namespace: it sees the
        // client's interfaces, then its own again.
        {
            // The scope's end brings the thread back, so the second reading has to stand outside
            // this block.
            TunnelLab::ClientScope scope(lab);
            QVERIFY2(scope.isValid(), qPrintable(scope.error()));
            // A network namespace belongs to a thread, hence thread-self; the file shows the
            // namespace the thread is in when it is opened.
            QFile route("/proc/thread-self/net/route");
            QVERIFY(route.open(QIODevice::ReadOnly));
            // The interface name carries the process id: process 4321 looks for h4321c. The
            // default route is gone by now, so another route has to name the interface.
            QVERIFY(route.readAll().contains(QString("h%1c").arg(::getpid()).toUtf8()));
        }
        // Opened anew, because a file opened inside the scope would go on showing the client's
        // routes.
        QFile route("/proc/thread-self/net/route");
        QVERIFY(route.open(QIODevice::ReadOnly));
        QVERIFY(!route.readAll().contains(QString("h%1c").arg(::getpid()).toUtf8()));
    }
};

HALVOREN_TEST_MAIN(TestTunnelLab)
#include "tst_tunnellab.moc"
