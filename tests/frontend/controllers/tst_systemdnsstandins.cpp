// "Set System DNS..." of the DNS page through the real back end, the
// set-uid tool and the networksetup stand-in, in a network namespace of the
// test's own: the chosen servers, or DHCP, reach the network services and
// stay after the run.

#include "backend/dnsstack.h"
#include "backend/vpnbackendimpl.h"
#include "config/webconfigsource.h"
#include "engines/openvpn/handlerlist.h"
#include "fixtures/manualbackendclock.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "frontend/controllers/dnssettingscontroller.h"
#include "messaging/recorders.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "web/halvorenapiclient.h"
#include "web/lifecycleclient.h"
#include "web/whatismyip.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPushButton>

#include <memory>

namespace {

const QString NOWHERE = QStringLiteral("https://127.0.0.1:1/");
// One service with static servers, one taking them from DHCP, one off.
const QByteArray ORIGINAL = "Ethernet\tEnabled\t192.0.2.53\nWi-Fi\tEnabled\t\nThunderbolt Bridge\tDisabled\t\n";

// The back end as the runnable builds it.
struct BackEnd
{
    ManualBackendClock clock;
    MacOSXAbstractionImpl os;
    DnsStack dnsStack{os};
    QNetworkAccessManager network;
    LifeCycleClient lifeCycle{&network, "Halvoren", SemVer("1.0.0"), NOWHERE, "salt", QString()};
    WebConfigSource webConfig{&network, "Halvoren", SemVer("1.0.0"), NOWHERE + "config.txt"};
    WhatIsMyIp whatIsMyIp{&network, "Halvoren", SemVer("1.0.0"), NOWHERE};
    HalvorenAPIClient api{NOWHERE, &network, "Halvoren", "1.0.0"};
    RecordingFrontend gui;
    std::unique_ptr<VpnBackendImpl> backend;

    BackEnd()
    {
        backend = std::make_unique<VpnBackendImpl>(os, dnsStack, gui, &network, lifeCycle, false, webConfig,
                                                   whatIsMyIp, QSharedPointer<HandlerList>(new HandlerList),
                                                   [] {}, [] {}, api);
    }
    ~BackEnd() { backend.reset(); }
};

// Picks the item with that text in the open dialog and presses Ok.
std::function<void(QWidget*)> choose(const QString& text)
{
    return [text](QWidget* dialog) {
        auto* box = dialog->findChild<QComboBox*>(QStringLiteral("nameServerComboBox"));
        box->setCurrentIndex(box->findText(text));
        dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    };
}

} // namespace

class TestSystemDnsStandins : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandinNamespace> m_space;

    QByteArray services() const { return m_space->stateFile("services"); }

private slots:
    void initTestCase()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
    }

    void init()
    {
        TestSupport::clearSettings();
        m_space = std::make_unique<StandinNamespace>("sdns", false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        QVERIFY(m_space->writeStateFile("services", ORIGINAL));
    }

    void cleanup() { m_space.reset(); }

    void chosenServersThenDhcp()
    {
        DnsSettingsController page;
        ModalDialogAnswerer answerer;
        {
            BackEnd run;
            answerer.act("Google", choose("Google"));
            page.onSetSystemDNSButtonClicked(run.backend.get(), nullptr);
            // Every service, switched on or not.
            QCOMPARE(services(), QByteArray("Ethernet\tEnabled\t8.8.8.8,8.8.4.4\nWi-Fi\tEnabled\t8.8.8.8,8.8.4.4\n"
                                            "Thunderbolt Bridge\tDisabled\t8.8.8.8,8.8.4.4\n"));
        }
        // For good: the end of the run keeps them.
        QVERIFY(services().startsWith("Ethernet\tEnabled\t8.8.8.8,8.8.4.4\n"));
        {
            BackEnd run;
            answerer.act("DHCP", choose("Set DNS to automatic (DHCP)"));
            page.onSetSystemDNSButtonClicked(run.backend.get(), nullptr);
            QCOMPARE(services(), QByteArray("Ethernet\tEnabled\t\nWi-Fi\tEnabled\t\nThunderbolt Bridge\tDisabled\t\n"));
        }
        QCOMPARE(answerer.seen().size(), 2);
        QCOMPARE(answerer.unexpectedCount(), 0);
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestSystemDnsStandins)
#include "tst_systemdnsstandins.moc"
