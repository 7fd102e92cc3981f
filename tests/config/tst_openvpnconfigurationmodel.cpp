/*
 * Follows a stored OpenVPN choice from the settings to the parameters of a connection: which
 * protocol results under a proxy, which of a site's entries and ciphers is taken, and which tunnel
 * wins. The site fixtures are installed once for the whole run in m_config. init() then drops the
 * "connect" keys and sets the proxy back to direct before each test and data row, because a proxy
 * left over from an earlier row would turn UDP into TCP.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/openvpnconfigurationmodel.h"
#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "frontend/controllers/guiserverfilter.h"
#include "model/connectvia.h"
#include "model/openvpnconfigcipher.h"
#include "model/openvpnconnectionparameters.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QVariantMap>

using ProxyType = ServerSiteProperties::ProxyType;
// Lets QTest carry the enum in a data column. The macro has to stand at global scope and before
// the first use of the column; the alias above names the same type.
Q_DECLARE_METATYPE(ServerSiteProperties::ProxyType)

namespace {

// Needs a non-empty list: its first cipher also serves as the main one of the offer.
OpenVpnConfigCipher offer(const QList<QString>& ciphers, int port = 1194)
{
    return OpenVpnConfigCipher(ciphers.first(), ciphers, "UDP", port, "SHA512", QString(), QString(), false, QString(),
                               QString(), 0, false);
}

// The cast to a reference throws std::bad_cast for parameters of another kind, so a wrong type
// ends the test at once. The result refers to the object held by the pointer and must not outlive
// it.
const OpenVpnConnectionParameters& asOpenVpn(const QSharedPointer<ConnectionParameters>& parameters)
{
    return dynamic_cast<const OpenVpnConnectionParameters&>(*parameters);
}
} // namespace

class TestOpenVpnConfigurationModel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() stops the run, so no test goes on without its configuration
        // directory.
        QVERIFY(m_config.isValid());
        ConnectionSites::install(m_config);
    }

    void init()
    {
        QSettings settings;
        // Removes the whole group with its nested keys, while the "config" keys that lead to the
        // installed fixtures stay.
        settings.remove("connect");
        BackendSettings().setProxySettings(ServerSiteProperties::PROXY_DIRECT);
    }

    void protocolFollowsTheProxy_data()
    {
        QTest::addColumn<ProxyType>("proxy");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("storedProtocol");
        QTest::addColumn<QString>("connectVia");

        QTest::newRow("direct, UDP") << ServerSiteProperties::PROXY_DIRECT << "UDP" << "UDP" << "UDP";
        QTest::newRow("direct, TCP") << ServerSiteProperties::PROXY_DIRECT << "TCP" << "TCP" << "TCP";
        // An unknown protocol keeps its stored name and is treated as UDP only when it is resolved
        // to a connection type.
        QTest::newRow("direct, unknown") << ServerSiteProperties::PROXY_DIRECT << "SCTP" << "SCTP" << "UDP";
        // With either proxy the chosen UDP is already replaced by TCP in the stored name, and the
        // connection type tells which proxy is used.
        QTest::newRow("stealth") << ServerSiteProperties::PROXY_STEALTH << "UDP" << "TCP" << "TCP_WITH_STEALTH_PROXY";
        QTest::newRow("custom") << ServerSiteProperties::PROXY_CUSTOM << "UDP" << "TCP" << "TCP_WITH_CUSTOM_PROXY";
    }

    void protocolFollowsTheProxy()
    {
        QFETCH(ProxyType, proxy);
        QFETCH(QString, protocol);
        // Set before the model is built and asked, since the model takes no proxy argument and its
        // answers depend on this setting.
        BackendSettings().setProxySettings(proxy);

        const OpenVpnConfigurationModel model("AES-256-GCM", protocol, {1194}, false, false, 0);
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(model.getProtocolName(), "storedProtocol");
        QTEST(model.getProtocol().getName(), "connectVia");
    }

    void defaultModelIsUdp()
    {
        const OpenVpnConfigurationModel model;
        // Compares the values behind the pointers, not the addresses.
        QCOMPARE(model.getProtocol(), *ConnectVia::UDP());
        QVERIFY(model.getAvailablePorts().isEmpty());
        QVERIFY(!model.stunnelEnabled());
        QVERIFY(!model.shadowSocksEnabled());
        QCOMPARE(model.getShadowSocksPort(), 0);
    }

    void cipherOfTheEntry_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<ComboBoxConfigCipher>("entry");
        QTest::addColumn<QString>("expected");

        // Sorted, the list reads AES-128-GCM, AES-256-GCM, none. A stored cipher that is missing
        // gives the first of these, although the offer itself begins with AES-256-GCM.
        const ComboBoxConfigCipher two(offer({"AES-256-GCM", "none", "AES-128-GCM"}));
        QTest::newRow("offered") << "AES-256-GCM" << two << "AES-256-GCM";
        // The entry's ciphers sort without regard to case.
        QTest::newRow("not offered") << "BF-CBC" << two << "AES-128-GCM";
        // The stored name is matched with case, so this spelling counts as not offered and falls
        // back to AES-128-GCM.
        QTest::newRow("other case") << "aes-256-gcm" << two << "AES-128-GCM";
        // "none" is not accepted as a fallback; with nothing else on offer, the default cipher is
        // used.
        QTest::newRow("only none") << "BF-CBC" << ComboBoxConfigCipher(offer({"none"}))
                                   << OpenVpnConfigCipher::defaultCipherStr();
    }

    void cipherOfTheEntry()
    {
        QFETCH(QString, stored);
        QFETCH(ComboBoxConfigCipher, entry);
        const OpenVpnConfigurationModel model(stored, "UDP", {1194}, false, false, 0);
        QTEST(model.getCipher(entry), "expected");
    }

    void entryToPreselect_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("expectedPorts");

        // An entry is recognised by its protocol together with its complete port list, so {443}
        // and {1194, 443} are two different choices.
        QTest::newRow("stored entry") << "UDP" << QList<int>{443} << int(GuiServerFilter::ALL) << QList<int>{443};
        // The automatic entry groups the two UDP offers.
        QTest::newRow("stored automatic entry")
            << "UDP" << QList<int>{1194, 443} << int(GuiServerFilter::ALL) << QList<int>{1194, 443};
        QTest::newRow("entry the site lacks: the first")
            << "UDP" << QList<int>{9999} << int(GuiServerFilter::ALL) << QList<int>{1194, 443};
        QTest::newRow("obfuscated filter") << "TCP" << QList<int>{443} << int(GuiServerFilter::OBFUSCATED_TCP)
                                           << QList<int>{1443};
        // No UDP offer is obfuscated: the site's default entry.
        QTest::newRow("obfuscated filter, nothing left")
            << "UDP" << QList<int>{443} << int(GuiServerFilter::OBFUSCATED_TCP) << QList<int>{1194, 443};
    }

    void entryToPreselect()
    {
        QFETCH(QString, protocol);
        QFETCH(QList<int>, ports);
        QFETCH(int, filter);

        const OpenVpnConfigurationModel model("AES-256-GCM", protocol, ports, false, false, 0);
        // The filter travels through the table as an int and becomes the enum again here.
        const GuiServerFilter guiFilter(GuiServerFilter::FilterType(filter), Region::getRegionAll());
        QTEST(model.getComboBoxConfigCipher(ConnectionSites::site("USA-Dallas"), guiFilter).getPort(),
              "expectedPorts");
    }

    void connectionParameters()
    {
        // Has to exist before the parameters are requested, or the line counted further down would
        // be missed.
        LogCapture log;
        // Both tunnels asked for: stunnel wins.
        const OpenVpnConfigurationModel model("BF-CBC", "TCP", {443}, true, true, 8388);
        const QSharedPointer<ConnectionParameters> parameters =
            model.getConnectionParameters(ConnectionSites::site("USA-Dallas"), GuiServerFilter());

        QCOMPARE(parameters->getSecureTunnelMode(), ConnectionParameterInterface::SECURETUNNEL_STUNNEL);
        // The port is handed on even though stunnel was chosen, so the mode decides which tunnel
        // runs, not a port other than 0.
        QCOMPARE(parameters->getShadowSocksPort(), 8388);
        QCOMPARE(parameters->getWsTunnelPort(), 0);
        QVERIFY(parameters->getManageRouteProgramCheck());
        QCOMPARE(asOpenVpn(parameters).getConnectVia(), *ConnectVia::TCP());
        QCOMPARE(asOpenVpn(parameters).getAvailablePorts(), QList<int>{443});
        // The stored cipher is not offered: the entry's.
        const BackendOpenVPNConfigCipher cipher = parameters->getCipher();
        QVERIFY(cipher.isValid());
        QCOMPARE(cipher.getCipher(), QStringLiteral("AES-256-GCM"));
        QCOMPARE(cipher.getPort(), 443);
        QCOMPARE(cipher.getAuth(), QStringLiteral("SHA512"));
        QCOMPARE(log.matching("ConnectionParameters for OpenVPN 2.4: connectVia: TCP - cipher: ").size(), 1);

        // The same request without stunnel: now the ShadowSocks flag takes effect.
        const OpenVpnConfigurationModel shadowSocks("AES-128-GCM", "UDP", {1194}, false, true, 8388);
        QCOMPARE(shadowSocks.getConnectionParameters(ConnectionSites::site("USA-Dallas"), GuiServerFilter())
                     ->getSecureTunnelMode(),
                 ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS);
    }

    void storedChoice_data()
    {
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QVariantMap>("added");
        QTest::addColumn<bool>("complete");

        QTest::newRow("complete") << QStringList() << QVariantMap() << true;
        QTest::newRow("without shadowsocks port") << QStringList{"connect/OpenVPN24-shadowsocks-port"} << QVariantMap()
                                                  << true;
        // Ports and the ShadowSocks port may be missing; the four keys in the loop below may not.
        // Removing the ports key deletes the nested array elements with it.
        QTest::newRow("without ports") << QStringList{"connect/OpenVPN24-ports"} << QVariantMap() << true;
        for (const char* key : {"cipher", "protocol", "stunnel", "shadowsocks"}) {
            QTest::addRow("without %s", key) << QStringList{QStringLiteral("connect/OpenVPN24-") + key}
                                             << QVariantMap() << false;
        }
        // The size announces two elements, but the second holds "other" and no "port". An array
        // that is missing altogether is accepted; one with a gap is not.
        QTest::newRow("port element without a port")
            << QStringList() << QVariantMap{{"connect/OpenVPN24-ports/2/other", 1}, {"connect/OpenVPN24-ports/size", 2}}
            << false;
    }

    void storedChoice()
    {
        QFETCH(QStringList, removed);
        QFETCH(QVariantMap, added);
        // The complete choice goes in first, then the row's additions, then its removals, so a
        // removal has the last word.
        ConnectionSites::store(ConnectionSites::legacyOpenVpnChoice());
        ConnectionSites::store(added);
        QSettings settings;
        for (const QString& key : removed) {
            settings.remove(key);
        }
        QTEST(OpenVpnConfigurationModel::checkIfDefaultValueExists(settings), "complete");
    }

    void readAndRemove()
    {
        // QSettings counts array elements from 1. Of the four, "https" is no number and 0 is no
        // usable port, which leaves 443 and 1194 in their stored order and two log lines.
        QVariantMap choice = ConnectionSites::legacyOpenVpnChoice();
        choice.insert("connect/OpenVPN24-ports/1/port", 443);
        choice.insert("connect/OpenVPN24-ports/2/port", "https");
        choice.insert("connect/OpenVPN24-ports/3/port", 1194);
        choice.insert("connect/OpenVPN24-ports/4/port", 0);
        choice.insert("connect/OpenVPN24-ports/size", 4);
        ConnectionSites::store(choice);
        QSettings settings;
        // Shares the group with the OpenVPN keys but is not one of them, so it has to survive
        // removeFrom().
        settings.setValue("connect/tunnelType", "OpenVPN");

        LogCapture log;
        const OpenVpnConfigurationModel model = OpenVpnConfigurationModel::readFrom(settings);
        // Entries that are no port are logged and left out.
        QCOMPARE(model.getAvailablePorts(), QList<int>({443, 1194}));
        QCOMPARE(log.matching("Skipping stored OpenVPN port").size(), 2);
        QCOMPARE(model.getProtocol(), *ConnectVia::UDP());
        QVERIFY(!model.stunnelEnabled());
        QVERIFY(model.shadowSocksEnabled());
        QCOMPARE(model.getShadowSocksPort(), 8388);

        OpenVpnConfigurationModel::removeFrom(settings);
        settings.beginGroup("connect");
        // allKeys() also lists nested keys, so a forgotten array element such as
        // "OpenVPN24-ports/1/port" would show up here.
        QCOMPARE(settings.allKeys(), QStringList{"tunnelType"});
    }
};

HALVOREN_TEST_MAIN(TestOpenVpnConfigurationModel)
#include "tst_openvpnconfigurationmodel.moc"
