/*
 * Checks the filters that narrow a list of OpenVPN offers by port or by protocol, and the lists of
 * filters that are built from a set of offers. The data-driven tests make a filter from a raw port
 * or text, compare its display text and let it cut down a copy of four fixed offers, compared as
 * short texts such as 443UDP. The list tests go the other way, from offers to filters, first with
 * hand-made offers and then with the defaults read after LocalConfigSource has run.
 */
#include "support/testsupport.h"

#include "config/configjson.h"
#include "config/localconfigsource.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "model/settings.h"

#include <QVariant>

namespace {
// Port and protocol are the only fields that vary, as the tests compare nothing else of an offer.
OpenVpnConfigCipher offer(int port, const QString& protocol)
{
    return OpenVpnConfigCipher("AES-256-GCM", {"AES-256-GCM"}, protocol, port, "SHA512", QString(), QString(),
                               false, QString(), QString(), 0, false);
}

// 443 comes with both protocols and UDP with two ports, so a filter for either has to keep two
// offers and drop the other two.
const QList<OpenVpnConfigCipher> OFFERS{offer(443, "UDP"), offer(80, "TCP"), offer(443, "TCP"), offer(1194, "UDP")};

QStringList portsAndProtocols(const QList<OpenVpnConfigCipher>& offers)
{
    QStringList list;
    for (const OpenVpnConfigCipher& offer : offers) {
        list.append(QString::number(offer.getPort()) + offer.getProtocol());
    }
    return list;
}

template <typename Filter>
QStringList displayStrings(const QList<Filter>& filters)
{
    QStringList list;
    for (const Filter& filter : filters) {
        list.append(filter.displayString());
    }
    return list;
}
} // namespace

class TestServerSiteFilters : public QObject
{
    Q_OBJECT

private slots:
    void portFilter_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("kept");
        // Port 0 stands for no restriction: all four offers stay, in their order.
        QTest::newRow("any") << 0 << "Any" << portsAndProtocols(OFFERS);
        QTest::newRow("443") << 443 << "443" << QStringList{"443UDP", "443TCP"};
        // 65535 is the top of the range and still makes a filter; no offer has that port, so the
        // list ends up empty.
        QTest::newRow("no offer") << 65535 << "65535" << QStringList{};
        // For a port out of range the display column holds the text of the exception instead of a
        // label.
        QTest::newRow("negative") << -1 << "Wrong port detected: -1" << QStringList{};
        QTest::newRow("too large") << 65536 << "Wrong port detected: 65536" << QStringList{};
    }

    void portFilter()
    {
        QFETCH(int, port);
        QFETCH(QString, display);
        QFETCH(QStringList, kept);
        try {
            const ServerSitePortFilter filter(port);
            // Reached only if the constructor did not throw, so -1 or 65536 getting this far is a
            // failure.
            QVERIFY2(port >= 0 && port <= 65535, "accepted a port out of range");
            QCOMPARE(filter.displayString(), display);
            // filterConfigCiphers changes the list it is given, hence the copy of the constant.
            QList<OpenVpnConfigCipher> offers = OFFERS;
            filter.filterConfigCiphers(offers);
            QCOMPARE(portsAndProtocols(offers), kept);
            // Selectors carry the filter as item data.
            QCOMPARE(QVariant::fromValue(filter).value<ServerSitePortFilter>().getPort(), port);
        } catch (const ServerSitePortFilterException& e) {
            QCOMPARE(e.toString(), display);
        }
    }

    void protocolFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QStringList>("kept");
        // Empty text accepts every protocol tried, even "tcp" and "", while the TCP filter in the
        // next row refuses both: supportsProtocol compares with case.
        QTest::newRow("any") << "" << "Any" << QStringList{"UDP", "TCP", "tcp", ""} << portsAndProtocols(OFFERS);
        QTest::newRow("TCP") << "TCP" << "TCP" << QStringList{"TCP"} << QStringList{"80TCP", "443TCP"};
        QTest::newRow("lower-case text") << "udp" << "UDP" << QStringList{"UDP"}
                                         << QStringList{"443UDP", "1194UDP"};
        QTest::newRow("unknown protocol") << "IPX" << "UDP" << QStringList{"UDP"}
                                          << QStringList{"443UDP", "1194UDP"};
    }

    void protocolFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QFETCH(QStringList, supported);
        QFETCH(QStringList, kept);
        if (text == "IPX") {
            // Has to be announced before the constructor logs it; QtTest also fails the row if the
            // message never comes.
            QTest::ignoreMessage(QtDebugMsg, "Error: Protocol unknown -> switching back to default value UDP");
        }
        const ServerSiteProtocolFilter filter(text);
        QCOMPARE(filter.displayString(), display);
        for (const QString& protocol : QStringList{"UDP", "TCP", "tcp", ""}) {
            QVERIFY2(filter.supportsProtocol(protocol) == supported.contains(protocol), qPrintable(protocol));
        }
        QList<OpenVpnConfigCipher> offers = OFFERS;
        filter.filterConfigCiphers(offers);
        QCOMPARE(portsAndProtocols(offers), kept);
    }

    void filterLists()
    {
        // 443 is offered twice but listed once, and the order is by number: sorted as text, 1194
        // would come before 443 and 80.
        QCOMPARE(displayStrings(ServerSitePortFilter::createPortFilterList(
                     {offer(443, "UDP"), offer(80, "UDP"), offer(443, "TCP"), offer(1194, "UDP")})),
                 QStringList({"Any", "80", "443", "1194"}));
        QCOMPARE(displayStrings(ServerSiteProtocolFilter::createProtocolFilterList(
                     {offer(443, "UDP"), offer(80, "TCP"), offer(1194, "UDP")})),
                 QStringList({"Any", "TCP", "UDP"}));
        QCOMPARE(displayStrings(ServerSitePortFilter::createPortFilterList({})), QStringList{"Any"});
        QCOMPARE(displayStrings(ServerSiteProtocolFilter::createProtocolFilterList({})), QStringList{"Any"});
    }

    // The selectors of the dedicated-IP entry over the shipped defaults.
    void shippedDefaultOffers()
    {
        TestSupport::clearSettings();
        LocalConfigSource().execute();
        Settings settings;
        const QList<OpenVpnConfigCipher> defaults = ConfigJson(settings).getDefaultCiphers();
        QCOMPARE(displayStrings(ServerSitePortFilter::createPortFilterList(defaults)),
                 QStringList({"Any", "53", "80", "443", "1194", "1443"}));
        QCOMPARE(displayStrings(ServerSiteProtocolFilter::createProtocolFilterList(defaults)),
                 QStringList({"Any", "TCP", "UDP"}));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
HALVOREN_TEST_MAIN(TestServerSiteFilters)
#include "tst_serversitefilters.moc"
