// A personal WireGuard file, added as a user adds it (the personal remote
// VPN page and its entry dialog, then Save), connects through the back end
// to the lab's WireGuard peer: the test program stands in a bundle of its
// own with the set-uid tool, runs in the lab's client namespace, sends a
// start request for the stored site as the front end does, waits for
// CONNECTED, pings through the tunnel, stops and checks that what the
// connection changed is put back.

#include "support/testsupport.h"

#include "e2e/labbackendservices.h"
#include "e2e/labprerequisites.h"
#include "e2e/recordedcalls.h"

#include "backend/startedvpnprocess.h"
#include "backend/vpnbackendimpl.h"
#include "buildconfig.h"
#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversiteslist.h"
#include "fixtures/configbuilder.h"
#include "fixtures/labstandins.h"
#include "fixtures/labwireguard.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/privatewireguardrun.h"
#include "fixtures/testbundle.h"
#include "fixtures/labsnapshot.h"
#include "fixtures/tunnellab.h"
#include "fixtures/widgetfield.h"
#include "frontend/controllers/personalremotevpnsettingscontroller.h"
#include "messaging/recorders.h"
#include "model/wireguardconnectionpreferences.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/securenetworkaccessmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>


namespace {

const QString WG_INTERFACE = QStringLiteral("utun705");

using namespace RecordedCalls;
using TestSupport::field;

// What a connection may change in the client namespace and must put back:
// its routes and links, and what the stand-ins keep for it (DNS of every
// service, pf, the routes they set), read for what it means, since the
// stand-ins make their files on first use.
bool putBack(const LabSnapshot& before, const LabSnapshot& after)
{
    return after.routes4 == before.routes4 && after.links == before.links && meaningOf(after) == meaningOf(before);
}

} // namespace

class TestPersonalWireGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString why = LabPrerequisites::unavailableReason();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
    }

    void cleanup() { TestSupport::clearSettings(); }

    // Files as servers hand them out: the whole internet through the
    // tunnel, with or without a preshared key, IPv6 as well, several name
    // servers.
    void addedFileConnects_data()
    {
        QTest::addColumn<bool>("presharedKey");
        QTest::addColumn<QString>("allowedIps");
        QTest::addColumn<QString>("dns");
        QTest::newRow("IPv4") << false << "0.0.0.0/0" << LabWireGuardPeer::TUNNEL_ADDRESS;
        QTest::newRow("preshared key, IPv6 too") << true << "0.0.0.0/0, ::/0"
                                                 << LabWireGuardPeer::TUNNEL_ADDRESS + ", 10.201.0.53";
    }

    void addedFileConnects()
    {
        QFETCH(bool, presharedKey);
        QFETCH(QString, allowedIps);
        QFETCH(QString, dns);
        PrivateWireGuardRun wireGuardRun;
        QVERIFY2(wireGuardRun.isValid(), qPrintable(wireGuardRun.error()));
        TunnelLab lab;
        QVERIFY2(lab.isValid(), qPrintable(lab.error()));
        LabWireGuardPeer* peer = lab.add<LabWireGuardPeer>();
        QVERIFY2(peer, qPrintable(lab.error()));

        // The file a personal server's owner gets: the client's key pair,
        // the whole internet through the tunnel, the server as endpoint.
        QByteArray privateKey;
        QByteArray publicKey;
        QVERIFY(peer->wg({"genkey"}, &privateKey));
        QVERIFY(peer->wg({"pubkey"}, &publicKey, privateKey));
        QString presharedLine;
        if (presharedKey) {
            QByteArray key;
            QVERIFY(peer->wg({"genpsk"}, &key));
            // The server's side takes it on standard input.
            QVERIFY(peer->wg({"set", LabWireGuardPeer::INTERFACE, "peer", QString::fromLatin1(publicKey.trimmed()),
                              "preshared-key", "/dev/stdin", "allowed-ips",
                              LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS + "/32"},
                             nullptr, key));
            presharedLine = "PresharedKey = " + QString::fromLatin1(key.trimmed()) + "\n";
        } else {
            QVERIFY(
                peer->addClient(QString::fromLatin1(publicKey.trimmed()), LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS));
        }
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QString file = files.filePath("personal.conf");
        QVERIFY(TestSupport::writeFile(
            file, QStringLiteral("[Interface]\nPrivateKey = %1\nAddress = %2/32\nDNS = %3\n\n[Peer]\nPublicKey = %4\n"
                                 "%5AllowedIPs = %6\nEndpoint = %7:%8\nPersistentKeepalive = 25\n")
                      .arg(QString::fromLatin1(privateKey.trimmed()), LabWireGuardPeer::CLIENT_TUNNEL_ADDRESS, dns,
                           peer->publicKey(), presharedLine, allowedIps, TunnelLab::SERVER_ADDRESS)
                      .arg(LabWireGuardPeer::LISTEN_PORT)
                      .toUtf8()));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

        QTemporaryDir configuration;
        QVERIFY(configuration.isValid());
        const auto install = [&configuration] {
            if (!TestSupport::ConfigBuilder().writeDirectory(configuration.path()))
                return false;
            QSettings().setValue("config/configDir", configuration.path());
            return true;
        };

        LabStandins standins(lab);
        QVERIFY2(standins.isValid(), qPrintable(standins.error()));
        TunnelLab::ClientScope scope(lab);
        QVERIFY2(scope.isValid(), qPrintable(scope.error()));
        MacOSXAbstractionImpl os;
        SecureNetworkAccessManager network;
        LabBackendServices services(os, network);
        RecordingFrontend gui;
        auto backend = services.makeBackend(gui);
        // After the back end, which installs the shipped configuration.
        QVERIFY(install());

        // The page with its dialog, as the settings dialog holds them.
        QWidget parent;
        auto* list = new QListWidget(&parent);
        auto* remove = new QPushButton(QStringLiteral("Remove"), &parent);
        auto* link = new QLabel(&parent);
        PersonalRemoteVpnSettingsController page;
        page.setup(list, remove, link);
        {
            BackendSettings settings;
            page.loadSettings(settings);
        }
        ModalDialogAnswerer answerer;
        answerer.act(QStringLiteral("personal entry"), [&file](QWidget* dialog) {
            auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
            countries->setCurrentIndex(countries->findData(QStringLiteral("DEU")));
            field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral("Lab"));
            field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")->setText(file);
            field<QPushButton>(dialog, "okButton")->click();
        });
        {
            BackendSettings settings;
            QVERIFY(!page.onServerSitesPersonalRemoteVpnAddClicked(&parent, {}, settings));
            QCOMPARE(list->count(), 1);
            page.saveSettings(settings);
        }

        // The stored site, as the server list shows it.
        const QString id = QStringLiteral("DEU-") + TunnelLab::SERVER_ADDRESS;
        HalvorenServerSite site = HalvorenConfig::getServerSitesList().getServerSiteById(id);
        QCOMPARE(site.getId(), id);
        QVERIFY(BackendSettings().hasServerSiteCustomWireGuardConfiguration(site));

        const LabSnapshot before = LabSnapshot::take(lab);
        gui.calls.clear();
        backend->startVPN(StartVpnMessage(QSharedPointer<WireGuardConnectionPreferences>::create(
                                              site.toServerSiteDetails(), LabWireGuardPeer::LISTEN_PORT),
                                          QString(), QString(), false));
        QVERIFY(backend->currentVpnProcess().dynamicCast<StartedVpnProcess>());
        const auto why = [&gui] { return gui.operations().join(',') + "\nlast state: " + lastState(gui.calls); };
        QVERIFY2(QTest::qWaitFor([&] { return connected(gui.calls); }, 90000),
                 qPrintable(why()));
        QVERIFY2(lastState(gui.calls).contains(TunnelLab::SERVER_ADDRESS), qPrintable(lastState(gui.calls)));
        QVERIFY(lab.ipInClient({"link", "show", WG_INTERFACE}));
        QVERIFY(lab.pingFromClient(LabWireGuardPeer::TUNNEL_ADDRESS));
        // The file's name servers are set while connected.
        const QString dnsUp = meaningOf(LabSnapshot::take(lab)).dns.join(' ');
        for (const QString& server : dns.split(", "))
            QVERIFY2(dnsUp.contains(server), qPrintable(dnsUp));

        backend->stopVPN();
        QVERIFY(LabBackendServices::waitForStopped(*backend));
        QVERIFY2(QTest::qWaitFor([&] { return gui.operations().contains("vpnDisconnectedState"); }, 20000),
                 qPrintable(why()));
        // What the tunnel's end still runs on the event loop is given time.
        QVERIFY2(QTest::qWaitFor([&] { return putBack(before, LabSnapshot::take(lab)); }, 20000),
                 qPrintable("before:\n" + describe(before) + "\nafter:\n" + describe(LabSnapshot::take(lab))));

        backend.reset();
        // Handlers the back end let go of hold the tunnel interface, which
        // needs the platform layer: release them while it lives.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(peer->removeClient(QString::fromLatin1(publicKey.trimmed())));
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestPersonalWireGuard)
#include "tst_personalwireguard.moc"
