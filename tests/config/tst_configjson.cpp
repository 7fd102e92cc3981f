/*
 * Feeds ConfigJson with JSON built in memory, with files in temporary directories and with the
 * shipped configuration, and compares the OpenVPN offers and ShadowSocks entries it returns. The
 * single-entry readers are tested first, then the default and per-site lists, which skip a bad
 * entry and log it where the single reader throws, and last the loading of the file. Tests that
 * load a file go through QSettings, which is cleared before each run, so a configuration directory
 * has to be set or installed before ConfigJson is built.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/cipherpair.h"
#include "config/configjson.h"
#include "config/localconfigsource.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"
#include "model/salsa20.h"
#include "model/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

// Lets QTest carry an offer as a column of a data table.
Q_DECLARE_METATYPE(OpenVpnConfigCipher)

namespace {
// A password as the service stores it in "pass".
QString encipher(const QString& password)
{
    // Nonce and key are the same on each call, so equal passwords give equal text. Salsa20
    // combines the text with a key stream by XOR, so the same operation enciphers and deciphers.
    const Salsa20 cipher(QByteArray::fromBase64(HALVOREN_SHADOWSOCKS_NONCE_B64),
                         QByteArray::fromBase64(HALVOREN_SHADOWSOCKS_KEY_B64));
    return QString::fromLatin1(cipher.crypt(password.toUtf8()).toBase64());
}

// Broken JSON stops the whole run, since it is a mistake in the test. An array at the top is valid
// JSON and comes back as an empty object.
QJsonObject parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json, &error).object();
    if (error.error != QJsonParseError::NoError) {
        qFatal("Bad JSON in the test: %s", json.constData());
    }
    return object;
}

QJsonObject offer(int port, const QString& protocol = QStringLiteral("UDP"))
{
    return QJsonObject{{"protocol", protocol}, {"port", port}, {"ciphers", QJsonArray{"AES-256-GCM"}}};
}

// Method and timeout are left out, and the port is passed on unchecked, so a test can ask for
// 83188 or -1.
QJsonObject shadowSocks(const QString& password, int serverPort)
{
    return QJsonObject{{"pass", encipher(password)}, {"serverPort", serverPort}};
}

// The ports stand in for whole entries: the test lists use different ports, so a dropped, added or
// reordered entry shows in the comparison.
QList<int> portsOf(const QList<OpenVpnConfigCipher>& ciphers)
{
    QList<int> ports;
    for (const OpenVpnConfigCipher& cipher : ciphers) {
        ports.append(cipher.getPort());
    }
    return ports;
}

QList<int> portsOf(const QList<ShadowSocksConfig>& configs)
{
    QList<int> ports;
    for (const ShadowSocksConfig& config : configs) {
        ports.append(config.serverPort);
    }
    return ports;
}

} // namespace

class TestConfigJson : public QObject
{
    Q_OBJECT

    // Defaults and per-site lists of every shape the lookup meets.
    QJsonObject sitesDocument() const
    {
        // Dallas has a portless offer between two good ones and no ShadowSocks key. Stockholm has
        // both keys with empty arrays, Berlin has ShadowSocks entries alone, and FRA holds a
        // string where an object belongs. The expected ports in siteLists_data follow from these
        // values.
        return QJsonObject{
            {"default",
             QJsonObject{{"supportedCiphers", QJsonArray{offer(1194), offer(443, "TCP")}},
                         {"supportedShadowShocksConfigs",
                          QJsonArray{shadowSocks("first", 8388), shadowSocks("second", 443)}}}},
            {"serverSites",
             QJsonObject{
                 {"USA",
                  QJsonObject{{"Dallas",
                               QJsonObject{{"supportedCiphers", QJsonArray{offer(80, "TCP"), QJsonObject{{"protocol", "TCP"}},
                                                                           offer(8080, "TCP")}}}}}},
                 {"SWE",
                  QJsonObject{{"Stockholm",
                               QJsonObject{{"supportedCiphers", QJsonArray{}},
                                           {"supportedShadowShocksConfigs", QJsonArray{}}}}}},
                 {"DEU",
                  QJsonObject{{"Berlin",
                               QJsonObject{{"supportedShadowShocksConfigs",
                                            QJsonArray{shadowSocks("berlin", 993)}}}}}},
                 {"FRA", "not an object"},
             }},
        };
    }

private slots:
    void init()
    {
        // QTest calls this before each test and each data row, so a configuration directory set by
        // one does not reach the next.
        TestSupport::clearSettings();
    }

    void offerFromJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<OpenVpnConfigCipher>("expected");

        // Builds the expected offer for the rows on UDP port 1194; only the ciphers and the
        // scramble values differ between them.
        const auto udp = [](const QList<QString>& ciphers, const QString& scrambleMethod = QString(),
                            const QString& scrambleMask = QString(), bool obfuscated = false) {
            return OpenVpnConfigCipher(QString(), ciphers, "UDP", 1194, QString(), QString(), QString(), false,
                                       scrambleMethod, scrambleMask, 0, obfuscated);
        };

        QTest::newRow("every key")
            << QByteArray(R"({"cipher":"AES-256-GCM","ciphers":["AES-256-GCM","AES-128-GCM"],"protocol":"TCP",
                           "port":443,"auth":"SHA512","tlscrypt":"tc.key","default":true,"scrambleMethod":"xormask",
                           "scrambleMask":"h","stunnel-port":8443})")
            << QString()
            << OpenVpnConfigCipher("AES-256-GCM", {"AES-256-GCM", "AES-128-GCM"}, "TCP", 443, "SHA512", "tc.key",
                                   QString(), true, "xormask", "h", 8443, true);
        // The match is on "none" anywhere in the name and minds case: "AES-256-none-CBC" goes,
        // "NONE" stays. The order of the rest is kept.
        QTest::newRow("ciphers naming none dropped")
            << QByteArray(R"({"protocol":"UDP","port":1194,
                           "ciphers":["none","AES-128-GCM","AES-256-GCM","AES-256-none-CBC","NONE"]})")
            << QString() << udp({"AES-128-GCM", "AES-256-GCM", "NONE"});
        QTest::newRow("single cipher string") << QByteArray(R"({"protocol":"UDP","port":1194,"ciphers":"BF-CBC"})")
                                              << QString() << udp({"BF-CBC"});
        // A wrong type here gives an empty cipher list and does not reject the offer.
        QTest::newRow("ciphers of another type") << QByteArray(R"({"protocol":"UDP","port":1194,"ciphers":7})")
                                                 << QString() << udp({});
        QTest::newRow("mask alone obfuscates")
            << QByteArray(R"({"protocol":"UDP","port":1194,"scrambleMask":"h"})") << QString()
            << udp({}, QString(), "h", true);
        QTest::newRow("method alone does not set the flag")
            << QByteArray(R"({"protocol":"UDP","port":1194,"scrambleMethod":"xormask","scrambleMask":""})")
            << QString() << udp({}, "xormask");
        // 1e12 does not fit an int and counts as absent, giving 0. The 70000 further down does
        // fit, so it is seen as a port out of range and the offer is rejected.
        QTest::newRow("huge stunnel port reads as none")
            << QByteArray(R"({"protocol":"UDP","port":1194,"stunnel-port":1e12})") << QString() << udp({});

        // A port that is absent, text, fractional or looked up in a non-object reads as 0, and 0
        // is then refused. That is why these four rows share one message.
        QTest::newRow("no port") << QByteArray(R"({"protocol":"UDP"})") << "Invalid port: 0" << OpenVpnConfigCipher();
        QTest::newRow("port as text") << QByteArray(R"({"protocol":"UDP","port":"443"})") << "Invalid port: 0"
                                      << OpenVpnConfigCipher();
        QTest::newRow("fractional port") << QByteArray(R"({"protocol":"UDP","port":443.5})") << "Invalid port: 0"
                                         << OpenVpnConfigCipher();
        QTest::newRow("not an object") << QByteArray(R"([1194])") << "Invalid port: 0" << OpenVpnConfigCipher();
        QTest::newRow("stunnel port too large")
            << QByteArray(R"({"protocol":"TCP","port":443,"stunnel-port":70000})") << "Invalid STunnelPort: 70000"
            << OpenVpnConfigCipher();
        QTest::newRow("both key files")
            << QByteArray(R"({"protocol":"TCP","port":443,"tlscrypt":"a.key","tlskey":"b.key"})")
            << "Invalid parameter combination: tls-crypt and tls-key are mutually exclusive" << OpenVpnConfigCipher();

        // Key file names become paths of an engine run as root.
        QTest::newRow("key file up a level")
            << QByteArray(R"({"protocol":"UDP","port":1194,"tlskey":"../ta.key"})")
            << "Invalid tls key file name: ../ta.key" << OpenVpnConfigCipher();
        QTest::newRow("key file in a directory")
            << QByteArray(R"({"protocol":"UDP","port":1194,"tlskey":"keys/ta.key"})")
            << "Invalid tls key file name: keys/ta.key" << OpenVpnConfigCipher();
        QTest::newRow("absolute tls-crypt file")
            << QByteArray(R"({"protocol":"UDP","port":1194,"tlscrypt":"/etc/shadow"})")
            << "Invalid tls-crypt file name: /etc/shadow" << OpenVpnConfigCipher();
        QTest::newRow("key file like an option")
            << QByteArray(R"({"protocol":"UDP","port":1194,"tlscrypt":"--up"})")
            << "Invalid tls-crypt file name: --up" << OpenVpnConfigCipher();
        // "." has no slash and no leading dash, yet it names the directory itself, so it needs a
        // row of its own.
        QTest::newRow("key file is the directory")
            << QByteArray(R"({"protocol":"UDP","port":1194,"tlskey":"."})") << "Invalid tls key file name: ."
            << OpenVpnConfigCipher();
    }

    void offerFromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(OpenVpnConfigCipher, expected);
        // Arrays are kept apart because parse() would turn [1194] into an empty object, and the
        // row would no longer test a value of the wrong type.
        const QJsonValue value = QJsonDocument::fromJson(json).isArray()
            ? QJsonValue(QJsonDocument::fromJson(json).array())
            : QJsonValue(parse(json));
        try {
            const OpenVpnConfigCipher cipher = ConfigJson(QJsonDocument()).getCipherFromJson(value);
            // Reached when nothing was thrown, so a row that expects an error fails here.
            QVERIFY2(error.isEmpty(), "accepted an invalid offer");
            QVERIFY(cipher == expected);
            // Compared once more by themselves, so that the result does not hang on what the == of
            // the offer covers.
            QCOMPARE(cipher.getCiphers(), expected.getCiphers());
            QCOMPARE(cipher.isDefault(), expected.isDefault());
        } catch (const std::invalid_argument& e) {
            // Rows for valid offers have an empty error, so an unexpected exception fails here and
            // shows its text.
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }

    void invalidOffersAreSkipped()
    {
        const ConfigJson json(QJsonDocument(QJsonObject{
            {"default",
             QJsonObject{{"supportedCiphers",
                          QJsonArray{offer(1194), QJsonObject{{"protocol", "UDP"}}, offer(443, "TCP"),
                                     QJsonObject{{"protocol", "UDP"}, {"port", 53}, {"tlskey", "../../x"}}}}}}}));
        // QTest fails the test if an announced message does not arrive, so this checks the log as
        // well as silencing it. It has to be set before the list is read.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^Invalid argument while parsing JSON defaults \\(Invalid port: 0\\)$"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Invalid argument while parsing JSON defaults \\(Invalid "
                                                            "tls key file name: \\.\\./\\.\\./x\\)$"));
        // Two of the four entries are dropped, one for its missing port and one for its key file;
        // the others keep their order.
        QCOMPARE(portsOf(json.getDefaultCiphers()), QList<int>({1194, 443}));
    }

    void siteLists_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QList<int>>("offerPorts");
        QTest::addColumn<QList<int>>("shadowSocksPorts");
        QTest::addColumn<QString>("skipped");

        const QList<int> defaultOffers{1194, 443};
        const QList<int> defaultShadowSocks{8388, 443};
        // Each key falls back by itself: Dallas uses its own offers 80 and 8080, without the
        // portless one between them, but takes the default ShadowSocks list because it has none.
        QTest::newRow("own offers") << "USA" << "Dallas" << QList<int>{80, 8080} << defaultShadowSocks
                                    << "Invalid argument while parsing JSON for country/city: USA/Dallas";
        // A list that is present but empty counts as the site's choice and is not replaced by the
        // defaults.
        QTest::newRow("own empty lists") << "SWE" << "Stockholm" << QList<int>{} << QList<int>{} << "";
        QTest::newRow("own shadowsocks only") << "DEU" << "Berlin" << defaultOffers << QList<int>{993} << "";
        // Country and city are matched with case, so "usa" is an unknown site and gets the
        // defaults.
        QTest::newRow("case differs") << "usa" << "dallas" << defaultOffers << defaultShadowSocks << "";
        QTest::newRow("unknown city") << "USA" << "Austin" << defaultOffers << defaultShadowSocks << "";
        QTest::newRow("country not an object") << "FRA" << "Paris" << defaultOffers << defaultShadowSocks << "";
    }

    void siteLists()
    {
        QFETCH(QString, country);
        QFETCH(QString, city);
        QFETCH(QList<int>, offerPorts);
        QFETCH(QList<int>, shadowSocksPorts);
        QFETCH(QString, skipped);
        // The braces matter: with parentheses this line would declare a function named json
        // instead of an object.
        const ConfigJson json{QJsonDocument(sitesDocument())};
        if (!skipped.isEmpty()) {
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^" + QRegularExpression::escape(skipped) + " \\(Invalid port"));
        }
        QCOMPARE(portsOf(json.getCipherListFromJson(country, city)), offerPorts);
        QCOMPARE(portsOf(json.getShadowSocksListConfigFromJson(country, city)), shadowSocksPorts);
    }

    void shadowSocksEntry_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("serverPort");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("password");

        // PASS stands for the enciphered "s3cret-Pässwort".
        const QString password = QStringLiteral("s3cret-Pässwort");
        // Shows the values used for absent keys: method aes-256-cfb, port 21 and timeout 60.
        QTest::newRow("pass alone") << QByteArray(R"({"pass":"PASS"})") << "aes-256-cfb" << 21 << 60 << password;
        QTest::newRow("every key")
            << QByteArray(R"({"pass":"PASS","method":"chacha20-ietf-poly1305","serverPort":8388,"timeout":90})")
            << "chacha20-ietf-poly1305" << 8388 << 90 << password;
        // A value of the wrong type is treated like an absent key; neither the text "8388" nor 2.5
        // is converted.
        QTest::newRow("values of other types")
            << QByteArray(R"({"pass":"PASS","method":5,"serverPort":"8388","timeout":2.5})") << "aes-256-cfb" << 21
            << 60 << password;
        // 4294967297 is 2^32 + 1. Cut to 32 bits it would become port 1, which looks valid; the
        // default 21 shows that it is not cut.
        QTest::newRow("port beyond 32 bits")
            << QByteArray(R"({"pass":"PASS","serverPort":4294967297})") << "aes-256-cfb" << 21 << 60 << password;
        // A missing password is no error for the reader: the entry comes back with an empty one.
        QTest::newRow("no pass") << QByteArray(R"({"serverPort":443})") << "aes-256-cfb" << 443 << 60 << QString();
        QTest::newRow("pass of another type")
            << QByteArray(R"({"pass":12})") << "aes-256-cfb" << 21 << 60 << QString();
        // An array has no keys to look up, so each field takes its default. An offer of the same
        // shape is refused, because a missing offer port has no usable default.
        QTest::newRow("not an object") << QByteArray(R"(["PASS"])") << "aes-256-cfb" << 21 << 60 << QString();
        // The base64 decoding skips characters outside its alphabet.
        QTest::newRow("line break in pass") << QByteArray(R"({"pass":"PA\nSS"})") << "aes-256-cfb" << 21 << 60
                                            << password;
    }

    void shadowSocksEntry()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, method);
        QFETCH(int, serverPort);
        QFETCH(int, timeout);
        QFETCH(QString, password);
        const QString enciphered = encipher(QStringLiteral("s3cret-Pässwort"));
        QString text = QString::fromUtf8(json);
        if (text.contains("PA\\nSS")) {
            // The raw string holds a backslash and an n, which the JSON parser turns into a real
            // line break. Placed after five characters, it falls inside a base64 group of four.
            text.replace("PA\\nSS", enciphered.left(5) + "\\n" + enciphered.mid(5));
        }
        text.replace("PASS", enciphered);
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());

        // The empty document is enough, as the entry is passed in directly and no list is
        // consulted.
        const ShadowSocksConfig config = ConfigJson(QJsonDocument()).getShadowSocksConfigFromJson(value);
        QCOMPARE(config.method, method);
        QCOMPARE(config.serverPort, serverPort);
        QCOMPARE(config.timeout, timeout);
        QCOMPARE(config.password, password);
    }

    // A port outside 1 to 65535 would be offered for choice and reach
    // ss-local as another port: such an entry is skipped like a broken one.
    void shadowSocksEntryWithPortOutOfRange()
    {
        // 65535 and 1 are the two ends of the range and stay; 83188, 0 and -1 go. In the 16 bits
        // of a port, 83188 would turn into 17652.
        const ConfigJson json(QJsonDocument(QJsonObject{
            {"default", QJsonObject{{"supportedShadowShocksConfigs",
                                     QJsonArray{shadowSocks("a", 83188), shadowSocks("b", 0), shadowSocks("c", 65535),
                                                shadowSocks("d", -1), shadowSocks("e", 1)}}}}}));
        const QList<ShadowSocksConfig> entries = json.getDefaultShadowSocksConfigs();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).serverPort, 65535);
        QCOMPARE(entries.at(1).serverPort, 1);
        // The single reader throws for the same entry that the list above leaves out.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, json.getShadowSocksConfigFromJson(shadowSocks("a", 83188)));
    }

    // A deployment whose shadowsocks pair has the wrong length (a 7-byte
    // nonce and a 3-byte key, which the cipher refuses): every entry is
    // skipped and logged without its password; the offers do not depend on
    // the pair.
    void shadowSocksEntriesSkippedWithoutTheirPasswords()
    {
        const QString pass = QStringLiteral("c2VjcmV0LW9mLXRoZS1zZXJ2aWNl");
        // The entry holds the pass text as it stands, so the log can be searched for exactly that
        // text.
        const auto entry = [&pass](int serverPort) {
            return QJsonObject{{"pass", pass}, {"method", "aes-256-gcm"}, {"serverPort", serverPort}};
        };
        const CipherPair wrongLength{QByteArray(7, '\0'), QByteArray(3, '\0')};
        const ConfigJson json(
            QJsonDocument(QJsonObject{
                {"default",
                 QJsonObject{{"supportedCiphers",
                              QJsonArray{QJsonObject{{"protocol", "UDP"}, {"port", 1194}, {"ciphers", "AES-256-GCM"}}}},
                             {"supportedShadowShocksConfigs", QJsonArray{entry(8388), entry(443)}}}},
                {"serverSites",
                 QJsonObject{{"DEU", QJsonObject{{"Berlin", QJsonObject{{"supportedShadowShocksConfigs",
                                                                         QJsonArray{entry(993)}}}}}}}}}),
            wrongLength);

        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, json.getShadowSocksConfigFromJson(entry(21)));

        QStringList lines;
        {
            // The capture lasts for this block, so its lines are copied out before the checks
            // below use them.
            const LogCapture capture;
            QVERIFY(json.getDefaultShadowSocksConfigs().isEmpty());
            QVERIFY(json.getShadowSocksListConfigFromJson("DEU", "Berlin").isEmpty());
            QCOMPARE(json.getDefaultCiphers().size(), 1);
            lines = capture.messages();
        }

        const QStringList skipped = lines.filter("Invalid argument while");
        // Two entries from the defaults and one from Berlin, in the order of the calls above;
        // index 2 is therefore the Berlin one.
        QCOMPARE(skipped.size(), 3);
        QVERIFY(skipped.at(0).startsWith("Invalid argument while parsing JSON defaults for ShadowSocks config "));
        QVERIFY(skipped.at(2).startsWith(
            "Invalid argument while getting ShadowSocks config from JSON for country/city: DEU/Berlin "));
        for (const QString& line : skipped) {
            // The key stays in the logged entry with its value blanked, and the method is still
            // there, so the log shows which entry was skipped.
            QVERIFY2(line.contains(R"("pass":"")"), qPrintable(line));
            QVERIFY2(line.contains(R"("method":"aes-256-gcm")"), qPrintable(line));
        }
        // Goes through all captured lines, not just those about skipped entries, so the text may
        // not turn up in another message either.
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(pass), qPrintable(line));
        }
    }

    void loadingFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("writeIt");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("level");

        // %1 is filled with the path in the test body, because the directory is created anew for
        // each row.
        QTest::newRow("missing file") << QByteArray() << false << "FATAL: can not read %1" << int(QtDebugMsg);
        QTest::newRow("not JSON") << QByteArray("{\"default\": ") << true << "" << int(QtDebugMsg);
        // The object inside the array looks like a configuration, but the top level must itself be
        // an object.
        QTest::newRow("array at the top") << QByteArray("[{\"default\": {}}]") << true << "" << int(QtDebugMsg);
        QByteArray large = QJsonDocument(sitesDocument()).toJson();
        // Trailing spaces are legal JSON, so this document would parse and give full lists if the
        // size did not stop it. The empty lists can then come only from the limit.
        large.append(QByteArray(ConfigJson::CONFIG_FILE_LIMIT, ' '));
        QTest::newRow("larger than any member")
            << large << true << "File is larger than  1048576 bytes: \"%1\"" << int(QtWarningMsg);
    }

    // Whatever goes wrong with the file, every list is empty.
    void loadingFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, writeIt);
        QFETCH(QString, message);
        QFETCH(int, level);
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).absoluteFilePath("config5.json");
        if (writeIt) {
            QVERIFY(TestSupport::writeFile(path, content));
        }
        QSettings().setValue("config/configDir", dir.path());
        if (!message.isEmpty()) {
            // The path and the brackets or dots in the message are escaped, since they would
            // otherwise act as pattern signs.
            QTest::ignoreMessage(QtMsgType(level),
                                 QRegularExpression("^" + QRegularExpression::escape(message.arg(path))));
        }
        Settings settings;
        const ConfigJson json(settings);
        QVERIFY(json.getDefaultCiphers().isEmpty());
        QVERIFY(json.getCipherListFromJson("USA", "Dallas").isEmpty());
        QVERIFY(json.getDefaultShadowSocksConfigs().isEmpty());
        QVERIFY(json.getShadowSocksListConfigFromJson("DEU", "Berlin").isEmpty());
    }

    // With no configuration installed, a "config5.json" in the working
    // directory is not taken for it.
    void noConfigurationDirectory()
    {
        QTemporaryDir dir;
        // The file holds full, valid lists, so reading it by mistake would show as lists that are
        // not empty.
        QVERIFY(TestSupport::writeFile(QDir(dir.path()).absoluteFilePath("config5.json"), QJsonDocument(sitesDocument()).toJson()));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        LogCapture capture;
        Settings settings;
        const ConfigJson json(settings);
        // Put back before the checks, because a failed QVERIFY leaves the function at once and
        // later tests would run in a directory that has been removed.
        QDir::setCurrent(previous);
        QVERIFY(json.getDefaultCiphers().isEmpty());
        QVERIFY(json.getDefaultShadowSocksConfigs().isEmpty());
        QCOMPARE(capture.matching("FATAL: can not read config5.json").size(), 1);
    }

    // A signed configuration directory made by the test, read through the
    // settings as the back end reads it.
    void generatedDirectory()
    {
        QTemporaryDir dir;
        QJsonObject document = sitesDocument();
        QJsonObject defaults = document.value("default").toObject();
        defaults.insert("supportedShadowShocksConfigs", QJsonArray{shadowSocks("same", 8388), shadowSocks("same", 993)});
        // toObject() returned a copy, so the changed defaults have to be inserted into the
        // document again.
        document.insert("default", defaults);
        QVERIFY(TestSupport::ConfigBuilder::shipped()
                    .set("config5.json", QJsonDocument(document).toJson())
                    .writeDirectory(dir.path()));
        QSettings().setValue("config/configDir", dir.path());

        Settings settings;
        const ConfigJson json(settings);
        QCOMPARE(portsOf(json.getDefaultCiphers()), QList<int>({1194, 443}));
        QCOMPARE(portsOf(json.getCipherListFromJson("SWE", "Stockholm")), QList<int>());
        const QList<ShadowSocksConfig> entries = json.getDefaultShadowSocksConfigs();
        QCOMPARE(portsOf(entries), QList<int>({8388, 993}));
        // Each password is deciphered from the start of the key stream.
        QCOMPARE(entries.at(0).password, QStringLiteral("same"));
        // If the second entry went on in the key stream where the first had stopped, the first
        // password would be right and this one garbled.
        QCOMPARE(entries.at(1).password, QStringLiteral("same"));
        // value(0) gives a default entry for an empty list, so a missing entry fails the
        // comparison where at(0) would abort.
        QCOMPARE(json.getShadowSocksListConfigFromJson("DEU", "Berlin").value(0).password, QStringLiteral("berlin"));
    }

    // The shipped configuration, enciphered by the build, reads back as its
    // source says.
    void shippedConfiguration()
    {
        // Comes before the settings are read: init() has cleared them, and nothing else in this
        // test provides a configuration directory.
        LocalConfigSource().execute();
        Settings settings;
        const ConfigJson json(settings);

        QFile sourceFile(TestSupport::sourceDir() + "/resources/config/config5.json");
        QVERIFY(sourceFile.open(QIODevice::ReadOnly));
        const QJsonObject source = QJsonDocument::fromJson(sourceFile.readAll()).object();

        // A failed check returns from the lambda alone. The test is still marked as failed, but
        // the loop below goes on with the next site.
        const auto checkLists = [&](const QJsonObject& expected, const QList<OpenVpnConfigCipher>& offers,
                                    const QList<ShadowSocksConfig>& entries) {
            const QJsonArray expectedOffers = expected.value("supportedCiphers").toArray();
            // Equal sizes are needed before the lists are walked in step. They also show that no
            // shipped offer was skipped as invalid.
            QCOMPARE(offers.size(), expectedOffers.size());
            for (int i = 0; i < offers.size(); ++i) {
                const QJsonObject offer = expectedOffers.at(i).toObject();
                QCOMPARE(offers.at(i).getPort(), offer.value("port").toInt());
                QCOMPARE(offers.at(i).getProtocol(), offer.value("protocol").toString());
                QCOMPARE(offers.at(i).isObfuscated(), !offer.value("scrambleMask").toString().isEmpty());
                const QString keyFile = offers.at(i).getTlskey();
                // An offer may do without a tls key, but a key it names has to exist as a file in
                // the configuration directory.
                QVERIFY(keyFile.isEmpty() || QFileInfo(settings.configDir(), keyFile).isFile());
            }
            const QJsonArray expectedEntries = expected.value("supportedShadowShocksConfigs").toArray();
            QCOMPARE(entries.size(), expectedEntries.size());
            for (int i = 0; i < entries.size(); ++i) {
                const QJsonObject entry = expectedEntries.at(i).toObject();
                // The source holds the password in plain text, so this compares it with the
                // deciphered one.
                QCOMPARE(entries.at(i).password, entry.value("pass").toString());
                QCOMPARE(entries.at(i).method, entry.value("method").toString());
                QCOMPARE(entries.at(i).serverPort, entry.value("serverPort").toInt());
            }
        };

        const QJsonObject defaults = source.value("default").toObject();
        checkLists(defaults, json.getDefaultCiphers(), json.getDefaultShadowSocksConfigs());
        // Without this, a source and a result that are both empty would agree and pass.
        QVERIFY(!json.getDefaultCiphers().isEmpty());
        const QJsonObject sites = source.value("serverSites").toObject();
        QVERIFY(!sites.isEmpty());
        for (auto country = sites.begin(); country != sites.end(); ++country) {
            const QJsonObject cities = country.value().toObject();
            for (auto city = cities.begin(); city != cities.end(); ++city) {
                QJsonObject expected = city.value().toObject();
                for (const QString& key : QStringList{"supportedCiphers", "supportedShadowShocksConfigs"}) {
                    // Repeats the fallback rule on the source side: a key the site lacks is taken
                    // from the defaults, while one that is present stays, even with an empty list.
                    if (!expected.contains(key)) {
                        expected.insert(key, defaults.value(key));
                    }
                }
                checkLists(expected, json.getCipherListFromJson(country.key(), city.key()),
                           json.getShadowSocksListConfigFromJson(country.key(), city.key()));
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestConfigJson)
#include "tst_configjson.moc"
