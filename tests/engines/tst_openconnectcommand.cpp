// The OpenConnect start command: the helper tool's argument list, item by
// item, from a bundle of the test's own (so the paths are real ones), what
// handlers may change, and the start itself with the caller proof.

#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "engines/openconnect/openconnectcommand.h"
#include "engines/openconnect/openconnectmanagementsocket.h"
#include "fixtures/connectionsites.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordinghandler.h"
#include "fixtures/recordingvpninterface.h"
#include "fixtures/testbundle.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/openconnectconnectionparameters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Checks the argument list, program path, IPv6 decision and start of OpenConnectCommand inside a
// bundle that initTestCase fills with the built engine and script. Most cases build a command
// directly on m_os, whose IPv6 answer a row can switch; controllerCommand lets the management
// socket build one and reads its list through CapturingSocket. The bundle is shared by the cases,
// so one that moves the script or replaces a helper has to put it back before it returns.
class Ipv6Os : public NeutralOsAbstraction
{
public:
    bool enabled = true;
    bool isIPv6Enabled() override { return enabled; }
};

// Starts a program that ends at once.
class NoStart : public OpenConnectCommand
{
public:
    using OpenConnectCommand::OpenConnectCommand;
    // Ignores the argument list and the caller proof, so startVPN gets a real process to watch
    // without the helper tool being run.
    void start(QProcess& process) override { process.start("true", {}); }
};

// The controller's own command, captured; nothing runs in its place.
class CapturingSocket : public OpenConnectManagementSocket
{
public:
    using OpenConnectManagementSocket::OpenConnectManagementSocket;
    QList<QString> arguments;

protected:
    std::unique_ptr<AbstractVpnCommand> createCommand(const QString& host, int port,
                                                      ServerSiteProperties::Protocol protocol) override
    {
        // The base class fills in its own ports and time-out, which are the values under test.
        // This command is only read and is dropped when the method returns.
        std::unique_ptr<AbstractVpnCommand> command = OpenConnectManagementSocket::createCommand(host, port, protocol);
        // The cast is to a reference, so a command of another type throws std::bad_cast instead of
        // leaving an empty list behind.
        arguments = dynamic_cast<OpenConnectCommand&>(*command).getArguments();
        // The ports 1 and 2 and the time-out 3 reach no program, because NoStart::start passes no
        // arguments on.
        return std::make_unique<NoStart>(m_os, host, port, protocol, 1, 2, 3);
    }

private:
    NeutralOsAbstraction m_os;
};

// Compared as text with the canonical path in the argument list, so the bundle path must not
// itself lead through a link.
QString script()
{
    return TestBundle::path() + "/Contents/Resources/app/bin/vpnc-script";
}

} // namespace

class TestOpenConnectCommand : public QObject
{
    Q_OBJECT

private:
    Ipv6Os m_os;

private slots:
    void initTestCase()
    {
        // A skip in initTestCase leaves out the whole class, not just this function.
        if (!TestBundle::isInside())
            QSKIP("the test could not be placed in a bundle of its own");
        const QString built = TestSupport::bundleDir() + "/Contents/";
        QVERIFY(TestBundle::installHelper(built + "Helpers/openconnect", "openconnect"));
        // QFile::copy does not overwrite, so a script left by an earlier run has to go first. The
        // result is ignored because there may be none.
        QFile::remove(script());
        QVERIFY(QFile::copy(built + "Resources/app/bin/vpnc-script", script()));
    }

    // The remotes are added in the order given; url and noDtls are the two items of the list that
    // depend on a row. TCP gives "true" for noDtls, UDP gives "false".
    void arguments_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QStringList>("remotes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("noDtls");
        QTest::newRow("TCP without DTLS") << int(ServerSiteProperties::TCP) << QStringList{}
                                          << "https://oc-dal.example:8443/" << "true";
        QTest::newRow("UDP with DTLS") << int(ServerSiteProperties::UDP) << QStringList{}
                                       << "https://oc-dal.example:8443/" << "false";
        QTest::newRow("address in place of the host") << int(ServerSiteProperties::UDP) << QStringList{"198.51.100.7"}
                                                      << "https://198.51.100.7:8443/" << "false";
        QTest::newRow("the last address counts") << int(ServerSiteProperties::TCP)
                                                 << QStringList{"198.51.100.7", "198.51.100.8"}
                                                 << "https://198.51.100.8:8443/" << "true";
        // Without the brackets the port 8443 could not be told from a further group of the
        // address.
        QTest::newRow("IPv6 address in brackets") << int(ServerSiteProperties::UDP) << QStringList{"2001:db8::7"}
                                                  << "https://[2001:db8::7]:8443/" << "false";
    }

    void arguments()
    {
        QFETCH(int, protocol);
        QFETCH(QStringList, remotes);
        QFETCH(QString, url);
        QFETCH(QString, noDtls);
        // The two ports differ so that a swap of command and status port would show in the list.
        OpenConnectCommand command(m_os, "oc-dal.example", 8443, ServerSiteProperties::Protocol(protocol), 7001, 7002,
                                   OpenConnectCommand::RECONNECT_TIMEOUT_SECONDS);
        for (const QString& remote : remotes)
            command.addRemote(QHostAddress(remote));
        // The list is positional: the script is item 6 counted from 0, which paths() relies on.
        // The last item is two days in seconds, 2 * 24 * 3600 = 172800.
        QCOMPARE(command.getArguments(),
                 QList<QString>({"OpenConnect", TestBundle::helpers() + "openconnect", url, "true", "7001", "7002",
                                 script(), noDtls, "172800"}));
        // Unlike the paths in the list, the program path keeps its "/../" and is compared in that
        // form.
        QCOMPARE(command.getProgram(), QCoreApplication::applicationDirPath() + "/../Helpers/Kalvix");
    }

    // Paths are canonical; a missing file leaves its place empty, which the
    // tool refuses.
    void paths()
    {
        const QString linked = TestBundle::path() + "/Contents/Resources/app/bin/linked";
        QVERIFY(QFile::rename(script(), linked));
        QVERIFY(QFile::link(linked, script()));
        // One command object is asked three times while the file changes under it, so the path has
        // to be looked up at each call and not kept from construction.
        OpenConnectCommand command(m_os, "oc-dal.example", 8443, ServerSiteProperties::TCP, 7001, 7002, 30);
        QCOMPARE(command.getArguments().at(6), linked);
        // Removes the link only; the script itself still lies under the name linked.
        QVERIFY(QFile::remove(script()));
        QCOMPARE(command.getArguments().at(6), QString(""));
        // Puts the script back for the cases that follow.
        QVERIFY(QFile::rename(linked, script()));
        QCOMPARE(command.getArguments().at(6), script());
    }

    void ipv6Disabling_data()
    {
        QTest::addColumn<bool>("prevent");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("needed");
        // Disabling is needed only when both columns are true. The last row leaves IPv6 on to show
        // that the setting alone can rule it out.
        QTest::newRow("prevented and on") << true << true << true;
        QTest::newRow("prevented and off") << true << false << false;
        QTest::newRow("allowed") << false << true << false;
    }

    void ipv6Disabling()
    {
        QFETCH(bool, prevent);
        QFETCH(bool, enabled);
        QFETCH(bool, needed);
        // Written through a temporary object, so the command sees the value only by way of the
        // stored settings. It has to be set before isIPv6DisableNeeded is asked.
        BackendSettings().setPreventIPv6Leak(prevent);
        m_os.enabled = enabled;
        OpenConnectCommand command(m_os, "oc-dal.example", 8443, ServerSiteProperties::TCP, 7001, 7002, 30);
        QCOMPARE(command.isIPv6DisableNeeded(), needed);
    }

    // The controller hands openconnect its two listening ports and the
    // reconnect time-out of two days.
    void controllerCommand()
    {
        // Declared first and therefore removed last, after the socket that uses the installed
        // site.
        const QTemporaryDir configuration;
        ConnectionSites::install(configuration);
        RecordingFrontend frontend;
        CapturingSocket socket(m_os, QSharedPointer<RecordingVpnInterface>::create(), frontend,
                               QSharedPointer<OpenConnectConnectionParameters>::create(
                                   ConnectionSites::site("USA-Dallas"), *ConnectVia::TCP(), true),
                               QSharedPointer<RecordingHandler>::create());
        socket.startVPN();
        // The ports are read back from the socket because they are not fixed. The list is there as
        // soon as startVPN returns, so nothing has to be waited for.
        QCOMPARE(socket.arguments,
                 QList<QString>({"OpenConnect", TestBundle::helpers() + "openconnect", "https://oc-dal.example:8443/",
                                 "true", QString::number(socket.commandPort()), QString::number(socket.statusPort()),
                                 script(), "true", "172800"}));
        // The comparison above would also pass if both getters gave the same port.
        QVERIFY(socket.commandPort() != socket.statusPort());
    }

    // The start runs the tool with the caller proof on its standard input.
    void start()
    {
        const QString tool = TestBundle::helpers() + "Kalvix";
        const bool hadTool = QFile::exists(tool);
        // In the tool's place: what comes on the standard input goes out.
        QTemporaryDir directory;
        QVERIFY(TestSupport::writeFile(directory.filePath("echo"), "#!/bin/sh\nexec cat\n"));
        QVERIFY(TestBundle::installHelper(directory.filePath("echo"), "Kalvix"));
        OpenConnectCommand command(m_os, "oc-dal.example", 8443, ServerSiteProperties::TCP, 7001, 7002, 30);
        QProcess process;
        command.start(process);
        QVERIFY(process.waitForStarted(15000));
        QCOMPARE(process.program(), command.getProgram());
        QCOMPARE(process.arguments(), command.getArguments());
        // The 79 bytes are 13 for the number, 64 for the second line and a line feed after each:
        // 13 + 1 + 64 + 1.
        QVERIFY(QTest::qWaitFor([&] { return process.bytesAvailable() >= 79; }, 15000));
        const QByteArray output = process.readAll();
        const QList<QByteArray> proof = output.split('\n');
        // Two lines that each end in a line feed split into three pieces, the last one empty.
        QVERIFY2(proof.size() == 3, output.constData());
        bool isNumber = false;
        proof.at(0).toLongLong(&isNumber);
        QVERIFY(isNumber);
        QCOMPARE(proof.at(1).size(), 64);
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(15000));
        QVERIFY(hadTool ? TestBundle::installRealTool() : TestBundle::removeHelper("Kalvix"));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestOpenConnectCommand)
#include "tst_openconnectcommand.moc"
