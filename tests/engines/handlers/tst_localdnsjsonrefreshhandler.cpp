// The local DNS cache handler against a DNS server of the test's own on the
// loopback, on the back end's test clock: the host names of the installed
// configuration are refreshed three minutes after the tunnel connects, and
// nothing is looked up once the tunnel has left the connected state.

#include "backend/dnsjsonrefreshscheduler.h"
#include "backend/unbound.h"
#include "config/dnsjson.h"
#include "engines/handlers/localdnsjsonrefreshhandler.h"
#include "engines/openvpn/handlerlist.h"
#include "fixtures/configbuilder.h"
#include "fixtures/dnsserverfixture.h"
#include "fixtures/manualbackendclock.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

const int RUN_TIMEOUT_MS = 30000;
const qint64 FIRST_DELAY_MS = 180000;
const qint64 HOUR_MS = 3600000;
const qint64 MINUTE_MS = 60000;

const OpenVpnStateConnected CONNECTED_STATE("SUCCESS", "10.8.0.6", "203.0.113.5");

QList<QHostAddress> sorted(QList<QHostAddress> list)
{
    std::sort(list.begin(), list.end(),
              [](const QHostAddress& a, const QHostAddress& b) { return a.toString() < b.toString(); });
    return list;
}

QList<QHostAddress> cached(const QString& name)
{
    return sorted(DnsJson::getLocalDnsCache().resolve(name));
}

bool cacheExists()
{
    return QFile::exists(DnsJson::getLocalDnsjsonFileInfo().absoluteFilePath());
}

} // namespace

class TestLocalDnsJsonRefreshHandler : public QObject
{
    Q_OBJECT

private:
    DnsServerFixture m_dns;
    QTemporaryDir m_configuration;
    std::unique_ptr<ManualBackendClock> m_clock;

    // Two sites: one whose UDP file names two host names of the zone and an
    // address, one naming a third host name.
    bool installConfiguration()
    {
        TestSupport::ConfigBuilder builder;
        builder.set("configs2.csv", "USA;New York;ny.ovpn;ny-tcp.ovpn;no;no;40.7;-74.0;no\n"
                                    "USA;Boston;bos.ovpn;;no;no;42.4;-71.1;no\n");
        builder.set("ny.ovpn", "client\nremote " + DnsServerFixture::TWO_ADDRESSES.toUtf8() + " 1194\nremote "
                                   + DnsServerFixture::ONE_ADDRESS.toUtf8() + " 1194\nremote 203.0.113.9 1194\n");
        builder.set("ny-tcp.ovpn", "client\nremote tcp-only.vpn.halvoren.example 443\n");
        builder.set("bos.ovpn", "client\nremote " + DnsServerFixture::SECOND_ONE_ADDRESS.toUtf8() + " 1194\n");
        if (!builder.writeDirectory(m_configuration.path()))
            return false;
        QSettings().setValue("config/configDir", m_configuration.path());
        return true;
    }

    // The names asked of the server since `from`, each once (a resolver may
    // ask again).
    QStringList queriesSince(int from) const
    {
        QStringList names = m_dns.queries().mid(from);
        names.removeDuplicates();
        return names;
    }

private slots:
    void initTestCase()
    {
        const QString reason = DnsServerFixture::unavailableReason();
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        QVERIFY(m_configuration.isValid());
        QVERIFY2(m_dns.start(), qPrintable(m_dns.error()));
        // The application asks the root servers; here the test's server.
        Unbound::setForwarderPort(m_dns.port());
        DnsJsonRefreshScheduler::setForwarders({m_dns.address()});
    }

    void init()
    {
        TestSupport::clearSettings();
        QVERIFY(installConfiguration());
        QVERIFY(DnsJson::cleanLocalDNSCache());
        m_clock = std::make_unique<ManualBackendClock>();
    }

    void cleanup() { m_clock.reset(); }

    // The states before connected start nothing; connected starts the first
    // refresh three minutes later, over every host name of the
    // configuration's UDP files, in order; then one every hour.
    void refreshesTheConfigurationsHostNames()
    {
        HandlerList list;
        auto handler = QSharedPointer<LocalDnsJsonRefreshHandler>::create();
        list.add(handler);
        const int before = int(m_dns.queries().size());

        list.onOpenVpnStarted(nullptr);
        list.onState(OpenVpnStateConnecting());
        list.onState(OpenVpnStateWait());
        list.onState(OpenVpnStateAuth());
        list.onState(OpenVpnStateAssignIp("10.8.0.6"));
        QCOMPARE(m_clock->activeTimerCount(), 0);

        list.onState(CONNECTED_STATE);
        QVERIFY(handler->scheduler().isWaitingForFirstRun());
        QCOMPARE(m_clock->nextTimer()->deadline(), m_clock->now().addMSecs(FIRST_DELAY_MS));
        m_clock->advance(FIRST_DELAY_MS - 1);
        QVERIFY(!cacheExists());
        m_clock->advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(cacheExists(), RUN_TIMEOUT_MS);
        QCOMPARE(cached(DnsServerFixture::TWO_ADDRESSES), m_dns.addresses(DnsServerFixture::TWO_ADDRESSES));
        QCOMPARE(cached(DnsServerFixture::ONE_ADDRESS), m_dns.addresses(DnsServerFixture::ONE_ADDRESS));
        QCOMPARE(cached(DnsServerFixture::SECOND_ONE_ADDRESS), m_dns.addresses(DnsServerFixture::SECOND_ONE_ADDRESS));
        // Sorted; the address and the TCP file's name are not asked. The
        // server may write its line of a query after the answer is out.
        QTRY_COMPARE_WITH_TIMEOUT(queriesSince(before),
                                  (QStringList{DnsServerFixture::TWO_ADDRESSES + " A",
                                               DnsServerFixture::ONE_ADDRESS + " A",
                                               DnsServerFixture::SECOND_ONE_ADDRESS + " A"}),
                                  RUN_TIMEOUT_MS);
        QVERIFY(handler->scheduler().isRefreshingHourly());
        QCOMPARE(m_clock->nextTimer()->interval(), int(HOUR_MS));
    }

    // Each way out of the connected state withdraws a first refresh still
    // waiting: hours later nothing has been asked.
    void leavingWithdrawsTheFirstRefresh_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("reconnecting") << "reconnecting";
        QTest::newRow("exiting") << "exiting";
        QTest::newRow("failed to start") << "failedToStart";
        QTest::newRow("terminated") << "terminated";
        QTest::newRow("handlers released") << "released";
    }

    void leavingWithdrawsTheFirstRefresh()
    {
        QFETCH(QString, event);
        auto list = std::make_unique<HandlerList>();
        list->add(QSharedPointer<LocalDnsJsonRefreshHandler>::create());
        const int before = int(m_dns.queries().size());
        list->onState(CONNECTED_STATE);
        m_clock->advance(FIRST_DELAY_MS - 1000);

        if (event == "reconnecting")
            list->onState(OpenVpnStateReconnecting("ping-restart"));
        else if (event == "exiting")
            list->onState(OpenVpnStateExiting());
        else if (event == "failedToStart")
            list->onOpenVpnFailedToStart();
        else if (event == "terminated")
            list->onOpenVpnTerminated();
        else
            list.reset();
        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_clock->advance(5 * HOUR_MS);
        QCOMPARE(m_clock->activeTimerCount(), 0);
        // A look-up would have reached the server by now.
        QTest::qWait(500);
        QCOMPARE(queriesSince(before), QStringList());
        QVERIFY(!cacheExists());
    }

    // Reconnecting stops the hourly refresh; connected again counts the
    // first refresh from the cache's last update.
    void reconnectCountsFromTheLastUpdate()
    {
        HandlerList list;
        auto handler = QSharedPointer<LocalDnsJsonRefreshHandler>::create();
        list.add(handler);
        list.onState(CONNECTED_STATE);
        m_clock->advance(FIRST_DELAY_MS);
        QTRY_VERIFY_WITH_TIMEOUT(cacheExists(), RUN_TIMEOUT_MS);
        QVERIFY(handler->scheduler().isRefreshingHourly());

        m_clock->advance(10 * MINUTE_MS);
        list.onState(OpenVpnStateReconnecting("ping-restart"));
        QCOMPARE(m_clock->activeTimerCount(), 0);
        list.onState(CONNECTED_STATE);
        const QDateTime lastUpdate = DnsJson::getLocalDnsCache().lastUpdate();
        const qint64 since = lastUpdate.msecsTo(m_clock->now());
        QVERIFY2(since > 0 && since < HOUR_MS, qPrintable(QString::number(since)));
        QCOMPARE(m_clock->activeTimerCount(), 1);
        QCOMPARE(m_clock->nextTimer()->deadline(), m_clock->now().addMSecs(FIRST_DELAY_MS + HOUR_MS - since));
    }
};

HALVOREN_TEST_MAIN(TestLocalDnsJsonRefreshHandler)
#include "tst_localdnsjsonrefreshhandler.moc"
