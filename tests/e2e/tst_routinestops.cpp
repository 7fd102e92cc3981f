// Disconnects and reconnects are routine, and the front end hears of no
// error at either. Through the back end on the lab, as a front end drives
// it: connect and disconnect again and again over OpenVPN and WireGuard,
// and let an OpenVPN tunnel reconnect after its server was restarted and
// after the link was down for ten seconds. openvpn closes its device before
// it reports the tunnel down, so the split routes the tun manager sets
// again at that point cannot be set; that is no failure the user must see.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/openvpnlabrig.h"
#include "e2e/recordedcalls.h"

#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "fixtures/labconfiguration.h"
#include "fixtures/labstandins.h"
#include "fixtures/labwireguard.h"
#include "fixtures/testbundle.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/tunnellab.h"
#include "messaging/recorders.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/securenetworkaccessmanager.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace RecordedCalls;

const QString WG_USER = QStringLiteral("p7654321");
const QString WG_PASSWORD = QStringLiteral("lab password");

// Connect-disconnect cycles per tunnel type; HALVOREN_LAB_CYCLES asks for
// more (the fault showed at every cycle).
int cycleCount()
{
    const int asked = qEnvironmentVariableIntValue("HALVOREN_LAB_CYCLES");
    return asked > 0 ? asked : 3;
}

// What the front end was shown as an error, one line each.
QStringList shownErrors(const QList<RecordedCall>& calls)
{
    QStringList errors;
    for (const RecordedCall& call : calls) {
        if (call.operation == "error" || call.operation == "fatalError")
            errors << call.operation + ": " + QString::fromUtf8(QJsonDocument(call.data).toJson(QJsonDocument::Compact));
    }
    return errors;
}

// The states the front end was shown, by name, in order.
QStringList stateNames(const QList<RecordedCall>& calls)
{
    QStringList names;
    for (const RecordedCall& call : calls) {
        if (call.operation != "vpnConnectionState")
            continue;
        const QString state = QString::fromUtf8(QJsonDocument(call.data).toJson(QJsonDocument::Compact));
        for (const char* name : {"RECONNECTING", "CONNECTED"}) {
            if (state.contains(QStringLiteral("\"%1\"").arg(QLatin1String(name))))
                names << QLatin1String(name);
        }
    }
    return names;
}

} // namespace

class TestRoutineStops : public QObject
{
    Q_OBJECT

    // The lab with its servers, and the back end with the services the
    // application builds once, in the lab's client namespace. A WireGuard
    // run uses the OpenVPN rig's lab alone, with a peer of its own.
    struct Rig
    {
        OpenVpnLabRig openVpn;
        std::unique_ptr<PrivateWireGuardRun> wireGuardRun;
        QTemporaryDir wireGuardConfiguration;
        LabWireGuardSetupApi* wireGuardApi = nullptr;
        std::unique_ptr<LabStandins> wireGuardStandins;
        std::unique_ptr<TunnelLab::ClientScope> wireGuardScope;
        std::unique_ptr<SecureNetworkAccessManager> network;
        std::unique_ptr<LabBackendServices> services;
        RecordingFrontend gui;
        std::unique_ptr<VpnBackendImpl> backend;
    };
    std::unique_ptr<Rig> m_rig;
    // Handlers a back end let go of are deleted later and hold the tunnel
    // interface, which calls the platform layer when it goes: the layer
    // outlives every rig.
    std::unique_ptr<MacOSXAbstractionImpl> m_os;

    void startBackend()
    {
        Rig& r = *m_rig;
        if (!m_os)
            m_os = std::make_unique<MacOSXAbstractionImpl>();
        r.network = std::make_unique<SecureNetworkAccessManager>();
        r.services = std::make_unique<LabBackendServices>(*m_os, *r.network);
        r.backend = r.services->makeBackend(r.gui);
    }

    void makeOpenVpnRig()
    {
        m_rig = std::make_unique<Rig>();
        m_rig->openVpn.setUp(LabOpenVpnServer::UDP);
        if (QTest::currentTestFailed())
            return;
        startBackend();
        m_rig->openVpn.installConfiguration();
    }

    void makeWireGuardRig()
    {
        m_rig = std::make_unique<Rig>();
        Rig& r = *m_rig;
        TunnelLab& lab = r.openVpn.lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        QVERIFY(r.wireGuardConfiguration.isValid());
        r.wireGuardRun = std::make_unique<PrivateWireGuardRun>();
        QVERIFY2(r.wireGuardRun->isValid(), qPrintable(r.wireGuardRun->error()));
        LabWireGuardPeer* peer = lab.add<LabWireGuardPeer>();
        QVERIFY2(peer, qPrintable(lab.error()));
        r.wireGuardApi = lab.add<LabWireGuardSetupApi>(*peer, WG_USER, WG_PASSWORD);
        QVERIFY2(r.wireGuardApi, qPrintable(lab.error()));
        QVERIFY(LabConfiguration::installWireGuard(r.wireGuardConfiguration.path(), *r.wireGuardApi));
        r.wireGuardStandins = std::make_unique<LabStandins>(lab);
        QVERIFY2(r.wireGuardStandins->isValid(), qPrintable(r.wireGuardStandins->error()));
        r.wireGuardScope = std::make_unique<TunnelLab::ClientScope>(lab);
        QVERIFY2(r.wireGuardScope->isValid(), qPrintable(r.wireGuardScope->error()));
        startBackend();
        // The back end installed its shipped configuration: the lab's again.
        QVERIFY(LabConfiguration::installWireGuard(r.wireGuardConfiguration.path(), *r.wireGuardApi));
    }

    QString why() const
    {
        // The errors first: the report is cut at its end.
        return "errors: " + shownErrors(m_rig->gui.calls).join('\n') + "\n" + m_rig->gui.operations().join(',')
            + "\nlast state: " + lastState(m_rig->gui.calls);
    }

    void connectTunnel(const StartVpnMessage& request)
    {
        Rig& r = *m_rig;
        r.backend->startVPN(request);
        QVERIFY(r.backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
        QVERIFY2(QTest::qWaitFor([&] { return connected(r.gui.calls); }, 90000), qPrintable(why()));
    }

    void disconnectTunnel()
    {
        Rig& r = *m_rig;
        r.backend->stopVPN();
        QVERIFY(LabBackendServices::waitForStopped(*r.backend));
        QVERIFY2(QTest::qWaitFor([&] { return r.gui.operations().contains("vpnDisconnectedState"); }, 20000),
                 qPrintable(why()));
        // What the tunnel's end still runs on the event loop.
        QTest::qWait(300);
    }

    // Connects and disconnects again and again; no cycle shows an error.
    void cycles(const std::function<StartVpnMessage()>& request)
    {
        Rig& r = *m_rig;
        QElapsedTimer timer;
        timer.start();
        const int count = cycleCount();
        for (int cycle = 1; cycle <= count; ++cycle) {
            r.gui.calls.clear();
            connectTunnel(request());
            if (QTest::currentTestFailed())
                return;
            disconnectTunnel();
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(shownErrors(r.gui.calls).isEmpty(),
                     qPrintable(QStringLiteral("cycle %1 of %2:\n").arg(cycle).arg(count) + why()));
        }
        qInfo("%d cycles in %lld ms", count, timer.elapsed());
    }

private slots:
    void initTestCase()
    {
        HALVOREN_LAB_READY({"openvpn", "openvpn-engine"});
    }

    void cleanupTestCase()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_os.reset();
    }

    void cleanup()
    {
        if (m_rig) {
            LabBackendServices::release(m_rig->backend);
            m_rig.reset();
        }
        TestSupport::clearSettings();
    }

    void openVpnConnectDisconnect()
    {
        makeOpenVpnRig();
        if (QTest::currentTestFailed())
            return;
        cycles([this] { return m_rig->openVpn.startRequest(); });
    }

    void wireGuardConnectDisconnect()
    {
        makeWireGuardRig();
        if (QTest::currentTestFailed())
            return;
        HalvorenServerSite site = HalvorenConfig::getServerSitesList().getServerSiteById("DEU-Berlin");
        QCOMPARE(site.getId(), QString("DEU-Berlin"));
        const ServerSiteDetails details = site.toServerSiteDetails();
        cycles([details] {
            return StartVpnMessage(
                QSharedPointer<WireGuardConnectionPreferences>::create(details, int(LabWireGuardSetupApi::PORT)),
                WG_USER, WG_PASSWORD, false);
        });
    }

    // openvpn notices the loss by its pushed keepalive, reports the tunnel
    // reconnecting and down, and comes back by itself; the front end sees
    // the states, no error, and the tunnel carries traffic again.
    void openVpnReconnects_data()
    {
        QTest::addColumn<QString>("outage");
        QTest::newRow("server restarted after 5 s") << "server";
        QTest::newRow("link down for 10 s and more") << "link";
    }

    void openVpnReconnects()
    {
        QFETCH(QString, outage);
        makeOpenVpnRig();
        if (QTest::currentTestFailed())
            return;
        Rig& r = *m_rig;
        connectTunnel(r.openVpn.startRequest());
        if (QTest::currentTestFailed())
            return;
        r.gui.calls.clear();

        QElapsedTimer timer;
        timer.start();
        if (outage == "server") {
            QString error;
            QVERIFY2(r.openVpn.server->restart(5000, &error), qPrintable(error));
        } else {
            // Down for 10 s, and on until openvpn has noticed: its ping
            // restart is also 10 s, so the two would race.
            QVERIFY(r.openVpn.lab.setServerLinkUp(false));
            QTest::qWait(10000);
            QVERIFY2(QTest::qWaitFor([&] { return stateNames(r.gui.calls).contains("RECONNECTING"); }, 30000),
                     qPrintable(why()));
            QVERIFY(r.openVpn.lab.setServerLinkUp(true));
        }
        const qint64 back = timer.elapsed();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         const QStringList states = stateNames(r.gui.calls);
                         return states.contains("RECONNECTING") && states.last() == "CONNECTED";
                     },
                     90000),
                 qPrintable(why()));
        qInfo("CONNECTED again %lld ms after the outage ended", timer.elapsed() - back);
        QVERIFY(r.openVpn.lab.pingFromClient(r.openVpn.server->tunnelAddress()));
        QVERIFY2(shownErrors(r.gui.calls).isEmpty(), qPrintable(why()));

        disconnectTunnel();
        QVERIFY2(shownErrors(r.gui.calls).isEmpty(), qPrintable(why()));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestRoutineStops)
#include "tst_routinestops.moc"
