/*
 * Tests single OpenVPN offers and the selector entries built from them. An offer is checked by its
 * constructor, which throws std::invalid_argument for bad input, and it produces its own label.
 * ComboBoxConfigCipher takes the offers a site has for one connection kind and turns them into
 * entries, with an "Auto" entry in front when there is a choice. A concrete offer is then picked
 * from an entry by cipher. The helpers below build offers and sites, so each test names only the
 * values it is about.
 */
#include "support/testsupport.h"

#include "model/comboboxconfigcipher.h"
#include "model/connectvia.h"
#include "model/openvpnconfigcipher.h"
#include "model/serversitedetails.h"

#include <stdexcept>

// Needed to use the type as a test data column in labels_data(). The macro has to stand outside
// any namespace and before the first use.
Q_DECLARE_METATYPE(OpenVpnConfigCipher)

namespace {
// Passes an empty single cipher and supplies the list instead. The argument after the scramble
// text is filled only together with it, so an offer has either both or neither.
OpenVpnConfigCipher offer(int port, const QString& auth = QString(), const QString& scramble = QString(),
                          const QList<QString>& ciphers = {QStringLiteral("AES-256-GCM")},
                          const QString& protocol = QStringLiteral("UDP"), bool obfuscated = false)
{
    return OpenVpnConfigCipher(QString(), ciphers, protocol, port, auth, QString(), QString(), false, scramble,
                               scramble.isEmpty() ? QString() : QStringLiteral("mask"), 0, obfuscated);
}

// A front-end record with the given UDP offers (port, auth).
ServerSiteDetails udpSite(const QList<QPair<int, QString>>& offers)
{
    // Each offer gets the same single cipher, so offers from this helper differ only in port and
    // auth.
    QList<OpenVpnConnectionDetails> details;
    for (const auto& [port, auth] : offers) {
        details.append(OpenVpnConnectionDetails(ServerSiteProperties::UDP, {QStringLiteral("AES-256-GCM")}, port,
                                                auth, 0, false));
    }
    return ServerSiteDetails(QStringLiteral("SWE-Stockholm"), QStringLiteral("SWE"), QStringLiteral("SWE"),
                             QStringLiteral("Stockholm"), OpenVpnConnection(details, false, {}),
                             OpenConnectConnection(), WireGuardConnection(), GeoLocation(),
                             ServerSiteProperties::PROXY_DIRECT, QHostAddress(), false, QString(), true, false,
                             false, {}, {}, false);
}

// A site whose offers are given directly, stealth offers included.
class FixedSite : public ServerSiteDetails
{
public:
    explicit FixedSite(const QList<OpenVpnConfigCipher>& offers) : m_offers(offers) {}
    // Ignores the connection kind and returns the same offers for each one, so the test alone
    // decides what the selector gets to see.
    QList<OpenVpnConfigCipher> supportedCiphers(const ConnectVia&) const override { return m_offers; }

private:
    QList<OpenVpnConfigCipher> m_offers;
};
} // namespace

class TestOpenVpnConfigCipher : public QObject
{
    Q_OBJECT

private slots:
    // An empty error means the offer must be accepted. Ports run from 1 to 65535. The STunnel port
    // may also be 0, which means there is none.
    void validation_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("stunnelPort");
        QTest::addColumn<QString>("tlsCrypt");
        QTest::addColumn<QString>("tlsKey");
        QTest::addColumn<QString>("error");
        QTest::newRow("port 0") << 0 << "UDP" << 0 << "" << "" << "Invalid port: 0";
        QTest::newRow("port 65536") << 65536 << "UDP" << 0 << "" << "" << "Invalid port: 65536";
        QTest::newRow("negative port") << -1 << "TCP" << 0 << "" << "" << "Invalid port: -1";
        QTest::newRow("port 65535") << 65535 << "TCP" << 65535 << "" << "" << "";
        QTest::newRow("port 1") << 1 << "UDP" << 0 << "" << "" << "";
        QTest::newRow("lower-case protocol") << 443 << "tcp" << 0 << "" << "" << "Invalid protocol: tcp";
        QTest::newRow("stunnel 65536") << 443 << "TCP" << 65536 << "" << "" << "Invalid STunnelPort: 65536";
        QTest::newRow("stunnel negative") << 443 << "TCP" << -5 << "" << "" << "Invalid STunnelPort: -5";
        QTest::newRow("tls-crypt only") << 443 << "TCP" << 0 << "crypt" << "" << "";
        QTest::newRow("tls key only") << 443 << "TCP" << 0 << "" << "key" << "";
        QTest::newRow("both tls") << 443 << "TCP" << 0 << "crypt" << "key"
                                  << "Invalid parameter combination: tls-crypt and tls-key are mutually exclusive";
        // Every field in this row is bad, yet only the port is reported, which fixes that the port
        // is checked before the rest.
        QTest::newRow("port checked first") << 0 << "xyz" << 70000 << "a" << "b" << "Invalid port: 0";
    }

    void validation()
    {
        QFETCH(int, port);
        QFETCH(QString, protocol);
        QFETCH(int, stunnelPort);
        QFETCH(QString, tlsCrypt);
        QFETCH(QString, tlsKey);
        QFETCH(QString, error);
        // There is one constructor with a cipher list and one without; both must apply the same
        // rules and give the same messages.
        for (const bool withList : {false, true}) {
            try {
                const OpenVpnConfigCipher cipher =
                    withList ? OpenVpnConfigCipher(QStringLiteral("AES-128-GCM"), {QStringLiteral("AES-128-GCM")},
                                                   protocol, port, QString(), tlsCrypt, tlsKey, false, QString(),
                                                   QString(), stunnelPort, false)
                             : OpenVpnConfigCipher(QStringLiteral("AES-128-GCM"), protocol, port, QString(),
                                                   tlsCrypt, tlsKey, false, QString(), QString(), stunnelPort, false);
                // Reached only if nothing was thrown, so a row that expects an error fails here. A
                // valid row that throws fails in the handler, where the message is compared with
                // an empty text.
                QVERIFY2(error.isEmpty(), "accepted an invalid offer");
                QVERIFY(cipher.isValid());
                QCOMPARE(cipher.getPort(), port);
                QCOMPARE(cipher.hasSTunnelPort(), stunnelPort != 0);
            } catch (const std::invalid_argument& e) {
                QCOMPARE(QString::fromUtf8(e.what()), error);
            }
        }
    }

    void properties()
    {
        // A default-constructed offer is invalid and has no label, but it still reports UDP as its
        // protocol.
        const OpenVpnConfigCipher none;
        QVERIFY(!none.isValid());
        QCOMPARE(none.getProtocol(), QStringLiteral("UDP"));
        QCOMPARE(none.getDisplayPortAuthStealthName(), QString());

        // A missing auth reads as SHA1. The label keeps the difference, as labels_data() shows:
        // "1194" without auth, "1194 ( SHA1 )" when it was given.
        QCOMPARE(offer(1194).getAuthName(), QStringLiteral("SHA1"));
        QCOMPARE(offer(1194, QStringLiteral("SHA512")).getAuthName(), QStringLiteral("SHA512"));

        const auto hardCoded = [](const QString& cipher) {
            return OpenVpnConfigCipher(cipher, QStringLiteral("UDP"), 1194, QStringLiteral("SHA256"), QString(),
                                       QString(), true, QString(), QString(), 0, false);
        };
        // Both objects are built with the same flag set to true, but only the one with the default
        // cipher counts. The flag alone is not enough.
        QVERIFY(hardCoded(OpenVpnConfigCipher::defaultCipherStr()).isHardCodedDefault());
        QVERIFY(!hardCoded(QStringLiteral("aes-128-gcm")).isHardCodedDefault());

        const OpenVpnConfigCipher stealth = offer(443, QString(), QStringLiteral("xormask"));
        QVERIFY(stealth.isStealth());
        QVERIFY(stealth.isObfuscated());
        const OpenVpnConfigCipher obfuscated = offer(443, QString(), QString(), {}, QStringLiteral("TCP"), true);
        QVERIFY(!obfuscated.isStealth());
        QVERIFY(obfuscated.isObfuscated());
    }

    void labels_data()
    {
        QTest::addColumn<OpenVpnConfigCipher>("cipher");
        QTest::addColumn<QString>("label");
        QTest::newRow("port only") << offer(1194) << "1194";
        QTest::newRow("with auth") << offer(1194, QStringLiteral("SHA1")) << "1194 ( SHA1 )";
        QTest::newRow("obfuscated with auth")
            << offer(443, QStringLiteral("SHA256"), QString(), {}, QStringLiteral("TCP"), true)
            << "443 ( SHA256 ) | ObsTCP";
        QTest::newRow("stealth") << offer(8443, QString(), QStringLiteral("xormask")) << "8443 | ObsTCP";
    }

    void labels()
    {
        QFETCH(OpenVpnConfigCipher, cipher);
        QFETCH(QString, label);
        QCOMPARE(cipher.getDisplayPortAuthStealthName(), label);
        // An entry holding a single offer shows the label of that offer.
        QCOMPARE(ComboBoxConfigCipher(cipher).getDisplayPort(), label);
    }

    void equality()
    {
        const auto make = [](bool isDefault, int port) {
            return OpenVpnConfigCipher(QStringLiteral("AES-128-GCM"), QStringLiteral("UDP"), port, QString(),
                                       QString(), QString(), isDefault, QString(), QString(), 0, false);
        };
        // The default flag is not part of equality; the port and the cipher list are.
        QCOMPARE(make(true, 1194), make(false, 1194));
        QVERIFY(make(true, 1194) != make(true, 1195));
        QVERIFY(offer(1194, {}, {}, {QStringLiteral("a")}) != offer(1194, {}, {}, {QStringLiteral("b")}));
        QVERIFY(OpenVpnConfigCipher() != make(false, 1194));
    }

    void selectorEntriesForTwoOffers()
    {
        // Two offers give three entries. "Auto" comes first and holds both offers, so its ports
        // are 1194 and 443 in the order of the site, followed by one entry for each offer.
        const ServerSiteDetails site = udpSite({{1194, QStringLiteral("SHA1")}, {443, QStringLiteral("SHA256")}});
        const QList<ComboBoxConfigCipher> entries =
            ComboBoxConfigCipher::getComboBoxConfigCipherList(site, *ConnectVia::UDP());
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).getDisplayPort(), QStringLiteral("Auto"));
        QCOMPARE(entries.at(0).getPort(), (QList<int>{1194, 443}));
        QVERIFY(entries.at(0).isValid());
        QCOMPARE(entries.at(1).getDisplayPort(), QStringLiteral("1194 ( SHA1 )"));
        QCOMPARE(entries.at(2).getDisplayPort(), QStringLiteral("443 ( SHA256 )"));
        QCOMPARE(entries.at(2).getAuth(), (QList<QString>{QStringLiteral("SHA256")}));

        // The preselected entry is "Auto" when there are several offers.
        QCOMPARE(ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(site, *ConnectVia::UDP()), entries.at(0));
        // No TCP offers: no entries, and the preselected entry is empty.
        QVERIFY(ComboBoxConfigCipher::getComboBoxConfigCipherList(site, *ConnectVia::TCP()).isEmpty());
        QVERIFY(!ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(site, *ConnectVia::TCP()).isValid());

        const QList<ComboBoxConfigCipher> single = ComboBoxConfigCipher::getComboBoxConfigCipherList(
            udpSite({{1194, QString()}}), *ConnectVia::UDP());
        // With one offer there is nothing to choose automatically, so "Auto" is left out.
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.first().getDisplayPort(), QStringLiteral("1194"));
    }

    void selectorEntriesForStealthOffers()
    {
        const OpenVpnConfigCipher first = offer(443, QString(), QStringLiteral("xormask"));
        const OpenVpnConfigCipher second = offer(8443, QString(), QStringLiteral("xormask"));
        const FixedSite site({first, second});
        // "Auto" never contains stealth offers. Both offers here are stealth, so it is still
        // listed as the first of three entries but has no configs and is not valid. The stealth
        // offers stay selectable one by one.
        const QList<ComboBoxConfigCipher> entries =
            ComboBoxConfigCipher::getComboBoxConfigCipherList(site, *ConnectVia::TCP());
        QCOMPARE(entries.size(), 3);
        QVERIFY(entries.at(0).getConfigs().isEmpty());
        QCOMPARE(entries.at(0).getDisplayPort(), QStringLiteral("Auto"));
        QVERIFY(!entries.at(0).isValid());
        QVERIFY(!entries.at(0).isStealth());
        QVERIFY(entries.at(1).isStealth());
        QVERIFY(entries.at(2).isObsTCP());
        // The preselected entry is this empty "Auto", so callers must expect an entry without
        // configs.
        QVERIFY(ComboBoxConfigCipher::getDefaultComboBoxConfigCipher(site, *ConnectVia::TCP()).getConfigs().isEmpty());
        // Despite its name, the function removes the stealth offers and returns the others: of
        // 443, 1194 and 8443 only 1194 remains.
        QCOMPARE(ComboBoxConfigCipher::filterStealthCiphers({first, offer(1194), second}),
                 (QList<OpenVpnConfigCipher>{offer(1194)}));
    }

    void entryCiphers()
    {
        // The two offers share AES-256-GCM, and each also has a cipher of its own, so both the
        // merging and the lookup can be observed.
        const ComboBoxConfigCipher entry({
            offer(1194, {}, {}, {QStringLiteral("AES-256-GCM"), QStringLiteral("none")}),
            offer(443, {}, {}, {QStringLiteral("aes-128-cbc"), QStringLiteral("AES-256-GCM")}),
        });
        // The shared cipher is listed once. The order ignores case: a plain comparison would put
        // "AES-256-GCM" before "aes-128-cbc", since capitals sort first.
        QCOMPARE(entry.getCiphers(), (QList<QString>{QStringLiteral("aes-128-cbc"), QStringLiteral("AES-256-GCM"),
                                                     QStringLiteral("none")}));
        QCOMPARE(entry.getCipherButNotNone(),
                 (QList<QString>{QStringLiteral("aes-128-cbc"), QStringLiteral("AES-256-GCM")}));

        // A cipher carried by only one offer always leads to that offer, and one carried by none
        // gives an invalid config.
        QCOMPARE(entry.getConfigByCipher(QStringLiteral("none")).getPort(), 1194);
        QCOMPARE(entry.getConfigByCipher(QStringLiteral("aes-128-cbc")).getPort(), 443);
        QVERIFY(!entry.getConfigByCipher(QStringLiteral("AES-256-CBC")).isValid());
        // Both offers carry it: over many draws each one is picked.
        QSet<int> picked;
        // The pick is random, so one draw proves nothing. At even odds, the chance that 200 draws
        // all hit the same offer is 1 in 2 to the power of 199.
        for (int i = 0; i < 200; ++i) {
            picked.insert(entry.getConfigByCipher(QStringLiteral("AES-256-GCM")).getPort());
        }
        QCOMPARE(picked, (QSet<int>{1194, 443}));
    }

    void entryDefaultsAndEquality()
    {
        const ComboBoxConfigCipher none;
        QVERIFY(!none.isValid());
        QCOMPARE(none.getDisplayPort(), QString());
        QVERIFY(!none.hasSTunnelPort());
        // An entry built from an empty list answers yes here, while the default-constructed one
        // above answers no, so the two kinds of empty entry are not interchangeable.
        QVERIFY(ComboBoxConfigCipher(QList<OpenVpnConfigCipher>()).hasSTunnelPort());

        const ComboBoxConfigCipher ab({offer(1), offer(2)});
        // Entries compare like sets: ports 1, 2 equal 2, 1, 2, so order and repeats do not count.
        QCOMPARE(ab, ComboBoxConfigCipher({offer(2), offer(1), offer(2)}));
        // Checked from both sides, because a test that only asks whether one list is contained in
        // the other would pass in one direction.
        QVERIFY(ab != ComboBoxConfigCipher({offer(1)}));
        QVERIFY(ComboBoxConfigCipher({offer(1)}) != ab);
        QCOMPARE(ComboBoxConfigCipher(QList<OpenVpnConfigCipher>()), ComboBoxConfigCipher(QList<OpenVpnConfigCipher>()));
        QVERIFY(ComboBoxConfigCipher(QList<OpenVpnConfigCipher>()) != ab);
    }
};

HALVOREN_TEST_MAIN(TestOpenVpnConfigCipher)
#include "tst_openvpnconfigcipher.moc"
