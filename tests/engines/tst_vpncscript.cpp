// The in-process vpnc script: which platform steps each reason takes, in
// which order and with which values, what a missing or malformed variable
// does, and the front end's errors.

#include "support/testsupport.h"

#include "engines/openconnect/vpncscript.h"
#include "engines/openvpn/pushedoptions.h"
#include "fixtures/logcapture.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/recordingvpninterface.h"
#include "messaging/recorders.h"
#include "model/nullconnectionparameters.h"

namespace {

// Records the four platform steps of the script into one journal with the
// interface's, so the order among them shows.
class ScriptOs : public NeutralOsAbstraction
{
public:
    // Keeps a reference, so the journal has to outlive this object. The recording interface writes
    // to the same list.
    explicit ScriptOs(QStringList& journal)
        : m_journal(journal)
    {
    }
    void ensureHostRouteIsProtected(const QHostAddress& host) override
    {
        m_journal << "protectHost " + host.toString();
    }
    void releaseProtectedHostRoute(const QHostAddress& host) override
    {
        m_journal << "releaseHost " + host.toString();
    }
    void initializeTunDevice(const QString& name) override { m_journal << "initializeTun " + name; }
    void finalizeTunDevice(const QString& name) override { m_journal << "finalizeTun " + name; }

private:
    QStringList& m_journal;
};

// The pairs are added in order, one addOption() call each, so a later pair replaces an earlier one
// of the same name.
PushedOptions optionsOf(const QStringList& environment)
{
    PushedOptions options;
    for (const QString& pair : environment)
        options.addOption(pair);
    return options;
}

// A complete environment for a successful connect. The other cases are mostly derived from it by
// changing or removing one variable, so a failure can be traced to that variable.
const QStringList CONNECT = {"reason=connect", "TUNDEV=tun3", "VPNGATEWAY=198.51.100.7",
                             "INTERNAL_IP4_ADDRESS=10.77.0.130", "INTERNAL_IP4_NETMASK=255.255.255.0",
                             "INTERNAL_IP4_DNS=10.77.0.1"};

// The order is part of the expectation. The route to the gateway is protected before any tunnel
// route exists, since a route for all traffic would otherwise draw the tunnel's own packets into
// the tunnel. The address can be set only once the device is initialised, and it appears twice in
// that step, before and after the netmask.
const QStringList CONNECT_STEPS = {"protectHost 198.51.100.7", "initializeTun tun3",
                                   "setAddress tun3 10.77.0.130 255.255.255.0 10.77.0.130", "addRoutes tun3"};

const QString CONFIGURING = QStringLiteral("An error occurred while configuring the network.");

// Overwrites the entry of the same name in place, or appends the pair if there is none:
// reason=CONNECT replaces the first entry of CONNECT, while TUNIDX=utun7 becomes a seventh. The
// list is taken by value, so the shared constant stays as it is.
QStringList replaced(QStringList environment, const QString& pair)
{
    const QString name = pair.section('=', 0, 0);
    for (QString& entry : environment) {
        if (entry.section('=', 0, 0) == name)
            entry = pair;
    }
    if (!environment.contains(pair))
        environment << pair;
    return environment;
}

// Compares the whole name up to the first equals sign, so removing TUNDEV could not remove a
// variable that merely begins with it.
QStringList without(QStringList environment, const QString& name)
{
    environment.removeIf([&](const QString& entry) { return entry.section('=', 0, 0) == name; });
    return environment;
}

} // namespace

class TestVpncScript : public QObject
{
    Q_OBJECT

private:
    // Declared before the objects that write to it, so it is destroyed after them.
    QStringList m_journal;
    std::unique_ptr<ScriptOs> m_os;
    QSharedPointer<RecordingVpnInterface> m_interface;
    RecordingFrontend m_frontend;
    QSharedPointer<ConnectionParameters> m_parameters = QSharedPointer<NullConnectionParameters>::create();

    // The options are taken by non-const reference, as runVpncScript() takes them, so a test has
    // to keep them in a variable of its own.
    bool run(PushedOptions& options)
    {
        return runVpncScript(*m_os, m_interface, m_parameters, m_frontend, options);
    }

    // Picks the error calls out of what the front end recorded and joins both texts with a slash,
    // so one comparison covers the number of errors, their order and their wording.
    QStringList errors() const
    {
        QStringList messages;
        for (const RecordedCall& call : m_frontend.calls) {
            if (call.operation == "error")
                messages << call.data.value("message").toString() + " / " + call.data.value("informative-text").toString();
        }
        return messages;
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the steps or errors of the one before.
    void init()
    {
        m_journal.clear();
        m_os = std::make_unique<ScriptOs>(m_journal);
        m_interface = QSharedPointer<RecordingVpnInterface>::create(&m_journal);
        m_frontend.calls.clear();
    }

    void reasons_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("connect") << CONNECT << CONNECT_STEPS;
        QTest::newRow("CONNECT in capitals") << replaced(CONNECT, "reason=CONNECT") << CONNECT_STEPS;
        // Both device variables are present and TUNIDX wins. PushedOptions::getInterfaceName()
        // prefers TUNDEV, so the two orders must not be mixed up.
        QTest::newRow("TUNIDX before TUNDEV")
            << replaced(CONNECT, "TUNIDX=utun7")
            << QStringList{"protectHost 198.51.100.7", "initializeTun utun7",
                           "setAddress utun7 10.77.0.130 255.255.255.0 10.77.0.130", "addRoutes utun7"};
        QTest::newRow("IPv6 gateway")
            << replaced(CONNECT, "VPNGATEWAY=2001:db8::7")
            << QStringList{"protectHost 2001:db8::7", "initializeTun tun3",
                           "setAddress tun3 10.77.0.130 255.255.255.0 10.77.0.130", "addRoutes tun3"};
        // The routes into the tunnel go first, then the host route of the gateway, then the
        // address, and the device last, as the address still needs it.
        QTest::newRow("Disconnect after a connect run")
            << replaced(CONNECT, "reason=Disconnect")
            << QStringList{"removeRoutes", "releaseHost 198.51.100.7", "deleteAddress tun3 10.77.0.130 255.255.255.0",
                           "finalizeTun tun3"};
        // A disconnect needs nothing but the device. The steps for the absent gateway and address
        // are left out without an error.
        QTest::newRow("disconnect that knows only the device")
            << QStringList{"reason=disconnect", "TUNDEV=tun3"} << QStringList{"removeRoutes", "finalizeTun tun3"};
        // The host route is released and then set again for the same gateway. The device is not
        // touched and need not be named.
        QTest::newRow("reconnecting") << QStringList{"reason=reconnecting", "VPNGATEWAY=198.51.100.7"}
                                      << QStringList{"releaseHost 198.51.100.7", "protectHost 198.51.100.7"};
        // A known reason without any steps: the run succeeds, unlike one with an unexpected
        // reason.
        QTest::newRow("reconnect") << replaced(CONNECT, "reason=reconnect") << QStringList{};
        QTest::newRow("pre-init") << QStringList{"reason=pre-init"} << QStringList{};
    }

    void reasons()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, steps);
        PushedOptions options = optionsOf(environment);
        QVERIFY(run(options));
        QCOMPARE(m_journal, steps);
        // A successful run is silent towards the user.
        QVERIFY(m_frontend.calls.isEmpty());
    }

    // The values become arguments of privileged steps: anything but the
    // plain forms fails the run before any step.
    void refusedEnvironments_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("logLine");
        // Stops before the list of names, so one text serves for whichever variable is absent. The
        // rows for the other reasons include the names.
        const QString connectMandatory = "When 'reason=connect' the following environment variables are mandatory";
        QTest::newRow("no reason") << without(CONNECT, "reason") << "The environment variable 'reason' is missing.";
        for (const char* name : {"INTERNAL_IP4_ADDRESS", "INTERNAL_IP4_NETMASK", "VPNGATEWAY"})
            QTest::addRow("connect without %s", name) << without(CONNECT, name) << connectMandatory;
        QTest::newRow("connect without a device") << without(CONNECT, "TUNDEV") << connectMandatory;
        QTest::newRow("reconnecting without a gateway")
            << QStringList{"reason=reconnecting"}
            << "When 'reason=reconnecting' the following environment variables are mandatory: VPNGATEWAY";
        QTest::newRow("disconnect without a device")
            << without(replaced(CONNECT, "reason=disconnect"), "TUNDEV")
            << "When 'reason=disconnect' the following environment variables are mandatory: TUNIDX|TUNDEV";

        const QString refusing = "VpncScript: refusing ";
        const QStringList malformed = {"INTERNAL_IP4_ADDRESS=", "INTERNAL_IP4_ADDRESS=0.0.0.0",
                                       "INTERNAL_IP4_ADDRESS=10.77.0.300", "INTERNAL_IP4_ADDRESS=10.77.0",
                                       "INTERNAL_IP4_ADDRESS=010.77.0.1", "INTERNAL_IP4_ADDRESS=10.77.0.1 -x",
                                       "INTERNAL_IP4_ADDRESS=2001:db8::1", "INTERNAL_IP4_ADDRESS=255.255.255.255",
                                       "INTERNAL_IP4_NETMASK=255.0.255.0", "INTERNAL_IP4_NETMASK=0.0.0.0",
                                       "INTERNAL_IP4_NETMASK=24", "VPNGATEWAY=vpn.example",
                                       "VPNGATEWAY=224.0.0.1", "VPNGATEWAY=fe80::1%eth0", "VPNGATEWAY=::"};
        // The expected line is built from the name alone: INTERNAL_IP4_NETMASK=24 gives
        // "VpncScript: refusing INTERNAL_IP4_NETMASK".
        for (const QString& pair : malformed)
            QTest::addRow("connect with %s", qPrintable(pair)) << replaced(CONNECT, pair) << refusing + pair.section('=', 0, 0);
        // Refused in turn for another prefix, no number, text after the number, a number of eight
        // digits, and a leading dash that a command could take for an option.
        for (const char* device : {"TUNDEV=eth0", "TUNDEV=tun", "TUNDEV=tun0;rm", "TUNDEV=utun12345678", "TUNDEV=-tun0"})
            QTest::addRow("connect with %s", device) << replaced(CONNECT, device) << "VpncScript: refusing the device name";
        // The preferred variable is checked and refused; there is no falling back to the valid
        // TUNDEV.
        QTest::newRow("TUNIDX malformed though TUNDEV is fine")
            << replaced(CONNECT, "TUNIDX=lo") << "VpncScript: refusing the device name";
        // The gateway is optional for a disconnect, but one that is present has to be well formed.
        QTest::newRow("disconnect with a malformed gateway")
            << replaced(replaced(CONNECT, "reason=disconnect"), "VPNGATEWAY=1.2.3.4.5") << refusing + "VPNGATEWAY";
        QTest::newRow("reconnecting with a malformed gateway")
            << QStringList{"reason=reconnecting", "VPNGATEWAY=0.0.0.0"} << refusing + "VPNGATEWAY";
    }

    void refusedEnvironments()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, logLine);
        PushedOptions options = optionsOf(environment);
        LogCapture log;
        QVERIFY(!run(options));
        // An empty journal shows that the checks are finished before the first step, so a refused
        // run leaves nothing to undo.
        QVERIFY(m_journal.isEmpty());
        QCOMPARE(errors(), QStringList{CONFIGURING + " / VPN connection could not work."});
        QCOMPARE(log.matching(logLine).size(), 1);
        QCOMPARE(log.matching("Error executing vpnc-script: VpncScript::constructor").size(), 1);
    }

    void unexpectedReason()
    {
        PushedOptions options = optionsOf({"reason=attempt-reconnect", "TUNDEV=tun3"});
        LogCapture log;
        QVERIFY(!run(options));
        QVERIFY(m_journal.isEmpty());
        // The texts differ from those for a refused environment, so the two failures can be told
        // apart.
        QCOMPARE(errors(), QStringList{"A problem occurred while setting up the network. / Aborting connection..."});
        QCOMPARE(log.matching("VpncScript Error: unexpected reason").size(), 1);
    }

    void environmentIsLogged()
    {
        PushedOptions options = optionsOf(CONNECT);
        LogCapture log;
        QVERIFY(run(options));
        QCOMPARE(log.matching("VpncScript constructor. Environment variables:").size(), 1);
        QCOMPARE(log.matching("INTERNAL_IP4_ADDRESS : 10.77.0.130").size(), 1);
        QCOMPARE(log.matching("vpncscript connect").size(), 1);
    }

    void withoutInterface()
    {
        PushedOptions options = optionsOf(CONNECT);
        // Without an interface a valid environment fails too, and before the host route is
        // protected, although that step belongs to the platform object.
        QVERIFY(!runVpncScript(*m_os, nullptr, m_parameters, m_frontend, options));
        QVERIFY(m_journal.isEmpty());
        QCOMPARE(errors(), QStringList{CONFIGURING + " / VPN connection could not work."});
    }
};

HALVOREN_TEST_MAIN(TestVpncScript)
#include "tst_vpncscript.moc"
