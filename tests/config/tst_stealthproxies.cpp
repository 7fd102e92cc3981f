/*
 * Checks how stealth proxies are built from text fields and how HalvorenConfig reads them from an
 * enciphered list. The first tests call StealthProxy directly and compare the kind and text of its
 * exceptions. The later ones write an enciphered list to the recorded configuration directory and
 * read it twice, as full proxies and as country and city pairs for the choice. Captured log
 * messages show which lines were refused, and that neither the password nor the cipher pair
 * appears in them. The recorded directory lives in the settings, which init() resets before each
 * test and each data row.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/cipherpair.h"
#include "config/halvorenconfig.h"
#include "config/localconfigsource.h"
#include "config/stealthproxy.h"
#include "fixtures/logcapture.h"
#include "model/countrycode.h"
#include "model/salsa20.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
const QString LIST_FILE = QStringLiteral("configs-stealth-proxies.csv");
const QString SECRET = QStringLiteral("Pw-q7Zr2-never-logged");

// Salsa20 is a stream cipher that XORs the data with a key stream, so the same operation enciphers
// and deciphers, and the length does not change. A new object for each call starts the key stream
// at its beginning, as a reader of the whole file expects.
QByteArray encipher(const QByteArray& text)
{
    return Salsa20(QByteArray::fromBase64(HALVOREN_STEALTH_NONCE_B64), QByteArray::fromBase64(HALVOREN_STEALTH_KEY_B64))
        .crypt(text);
}


enum class Failure { None, InvalidArgument, RangeError };

// The failure and its text of calling `call`.
template <typename Call>
QPair<Failure, QString> failureOf(Call call)
{
    // The two exception classes have different bases (runtime_error and logic_error), so the order
    // of the handlers does not matter. Any other exception passes through and fails the test. The
    // text is copied because e.what() does not outlive the exception.
    try {
        call();
    } catch (const std::range_error& e) {
        return { Failure::RangeError, QString::fromUtf8(e.what()) };
    } catch (const std::invalid_argument& e) {
        return { Failure::InvalidArgument, QString::fromUtf8(e.what()) };
    }
    return { Failure::None, QString() };
}

// Keeps list order and duplicates, so a comparison also shows a swapped or merged entry.
QStringList ids(const QList<StealthProxy>& proxies)
{
    QStringList list;
    for (const StealthProxy& proxy : proxies) {
        list.append(proxy.getId());
    }
    return list;
}

// Joins country and city in the form of StealthProxy::getId(), such as "USA-Dallas", so that both
// results of a reading can be compared with the same kind of literal.
QStringList ids(const StealthProxyInfoList& infos)
{
    QStringList list;
    for (const StealthProxyInfo& info : infos) {
        list.append(info.getCountryCode() + QLatin1Char('-') + info.getCity());
    }
    return list;
}
} // namespace

// Qt Test keeps column values in its meta-type system, so QFETCH and addColumn need this for
// Failure. It has to stand outside the namespace and before the first use.
Q_DECLARE_METATYPE(Failure)

class TestStealthProxies : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    QString listPath() const { return QDir(m_config.path()).absoluteFilePath(LIST_FILE); }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        QSettings().setValue("config/configDir", m_config.path());
        // The directory outlives a single test. Without this the "no list" row of unreadableList()
        // would find the file written by the row before it.
        QFile::remove(listPath());
    }

    void checkPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("message");
        // Port 0 is accepted here; only the upper end of the range is refused.
        QTest::newRow("0") << "0" << Failure::None << 0 << QString();
        QTest::newRow("8388") << "8388" << Failure::None << 8388 << QString();
        QTest::newRow("leading zeros") << "00443" << Failure::None << 443 << QString();
        QTest::newRow("65535") << "65535" << Failure::None << 65535 << QString();
        QTest::newRow("65536") << "65536" << Failure::RangeError << 0 << "Port number out of range: 65536";
        // The largest number of 32 bits is still read as a number, so it fails on its range. One
        // more, in the next row, no longer counts as a number at all and gives the other
        // exception.
        QTest::newRow("32 bits") << "4294967295" << Failure::RangeError << 0 << "Port number out of range: 4294967295";
        QTest::newRow("33 bits") << "4294967296" << Failure::InvalidArgument << 0 << "Not a port number: 4294967296";
        QTest::newRow("minus") << "-1" << Failure::InvalidArgument << 0 << "Not a port number: -1";
        QTest::newRow("plus") << "+80" << Failure::InvalidArgument << 0 << "Not a port number: +80";
        QTest::newRow("letters") << "abc" << Failure::InvalidArgument << 0 << "Not a port number: abc";
        // The message shows two spaces: the one after the colon and the one that belongs to the
        // text.
        QTest::newRow("space") << " 80" << Failure::InvalidArgument << 0 << "Not a port number:  80";
        QTest::newRow("empty") << "" << Failure::InvalidArgument << 0 << "Not a port number: ";
        // A null and an empty text give the same message here, while the host check tells them
        // apart.
        QTest::newRow("absent") << QString() << Failure::InvalidArgument << 0 << "Not a port number: ";
    }

    void checkPort()
    {
        QFETCH(QString, text);
        QFETCH(Failure, failure);
        QFETCH(int, port);
        QFETCH(QString, message);
        // No valid port is negative, so -1 would show up if the call returned without giving a
        // value. When it throws, the assignment does not take place and the port column is
        // ignored.
        int checked = -1;
        const auto result = failureOf([&] { checked = StealthProxy::check_port(text); });
        QCOMPARE(result.first, failure);
        QCOMPARE(result.second, message);
        if (failure == Failure::None) {
            QCOMPARE(checked, port);
        }
    }

    void host_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("mustResolve");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("Not a valid hostname or IP address: ");
        QTest::newRow("address") << "198.51.100.38" << true << false << QString();
        QTest::newRow("null address") << "0.0.0.0" << true << false << QString();
        QTest::newRow("host name") << "us-dal-sp-01.stealth.example" << true << true << QString();
        QTest::newRow("single label") << "proxy" << true << true << QString();
        // Not an address, but a valid name of digits.
        QTest::newRow("first number 256") << "256.1.2.3" << true << true << QString();
        // Absent and empty text are named by words in the message, because quotes around nothing
        // would not tell one from the other.
        QTest::newRow("absent") << QString() << false << false << prefix + "Null-String";
        QTest::newRow("empty") << "" << false << false << prefix + "Empty-String";
        // Other refused hosts are quoted as given, which makes leading and trailing blanks visible
        // in the log.
        QTest::newRow("blank") << " \t " << false << false << prefix + "' \t '";
        QTest::newRow("leading space") << " sp.example" << false << false << prefix + "' sp.example'";
        QTest::newRow("trailing space on address") << "198.51.100.38 " << false << false << prefix + "'198.51.100.38 '";
        QTest::newRow("trailing line feed") << "sp.example\n" << false << false << prefix + "'sp.example\n'";
        QTest::newRow("underscore") << "sp_01.example" << false << false << prefix + "'sp_01.example'";
        QTest::newRow("hyphen at label start") << "-sp.example" << false << false << prefix + "'-sp.example'";
        QTest::newRow("empty label") << "sp..example" << false << false << prefix + "'sp..example'";
        // The port has a field of its own; a colon fits neither an IPv4 address nor a host name.
        QTest::newRow("address with port") << "198.51.100.38:8388" << false << false
                                           << prefix + "'198.51.100.38:8388'";
    }

    void host()
    {
        QFETCH(QString, host);
        QFETCH(bool, valid);
        QFETCH(bool, mustResolve);
        QFETCH(QString, message);
        // The comparisons sit inside the call because the proxy exists only there. For an invalid
        // host the constructor throws before them, so the mustResolve column has no effect in
        // those rows.
        const auto result = failureOf([&] {
            const StealthProxy proxy("USA", "Dallas", host, "8388", SECRET, "aes-256-gcm");
            QCOMPARE(proxy.getHostname(), host);
            QCOMPARE(proxy.mustResolve(), mustResolve);
            // A name has no address until someone resolves it, so getAddress() must then equal a
            // null QHostAddress.
            QCOMPARE(proxy.getAddress(), mustResolve ? QHostAddress() : QHostAddress(host));
        });
        QCOMPARE(result.first, valid ? Failure::None : Failure::InvalidArgument);
        QCOMPARE(result.second, message);
    }

    void construction()
    {
        const StealthProxy proxy("GBR", "London", "gb-lon.example", "443", SECRET, "aes-256-gcm");
        QCOMPARE(proxy.getId(), QStringLiteral("GBR-London"));
        QCOMPARE(proxy.getCountryCode()->getIsoAlpha3Code(), QStringLiteral("GBR"));
        QCOMPARE(proxy.getCity(), QStringLiteral("London"));
        QCOMPARE(proxy.getPort(), quint16(443));
        QCOMPARE(proxy.getPassword(), SECRET);
        QCOMPARE(proxy.getMethod(), QStringLiteral("aes-256-gcm"));

        // The port is checked first, so a line without port and host fails
        // on its port.
        QCOMPARE(failureOf([] { StealthProxy("GBR", "London", QString(), QString(), QString(), QString()); }).second,
                 QStringLiteral("Not a port number: "));
        QCOMPARE(failureOf([] { StealthProxy("GBR", "London", "", "abc", "", ""); }).second,
                 QStringLiteral("Not a port number: abc"));
        // With a good port the host is the next to fail, although password and method are empty as
        // well.
        QCOMPARE(failureOf([] { StealthProxy("GBR", "London", "", "443", "", ""); }).second,
                 QStringLiteral("Not a valid hostname or IP address: Empty-String"));
    }

    void readsList()
    {
        // Mixes what a list may contain: both line endings, a header in capitals and one in small
        // letters, a blank line, outer blanks, missing fields and surplus ones. Each "%1" is
        // replaced by SECRET, and those four entries are all refused, so the password is at hand
        // whenever their warnings are made.
        QVERIFY(TestSupport::writeFile(listPath(),
                          encipher(QStringLiteral("COUNTRY;CITY;HOST;PORT;PASSWORD;METHOD\r\n"
                                                  "USA;Dallas;us-dal.example;8388;pw-dallas;chacha20-ietf-poly1305\r\n"
                                                  "GBR;London;198.51.100.7;443\n"
                                                  "DEU;Berlin;de.example\n"
                                                  "FRA;Paris;;8388;%1;aes-256-gcm\n"
                                                  "country;city\n"
                                                  "JPN;Tokyo; jp.example;8388;%1;aes-256-gcm\n"
                                                  "\n"
                                                  "  CHE;Zürich;256.1.2.3;993;pw-zurich;aes-256-gcm;later;fields  \n"
                                                  "CHE;Geneva;ch_2.example;8388;%1;aes-256-gcm\n"
                                                  "ITA;Milan;it.example;65536;%1;aes-256-gcm\n"
                                                  "USA;Dallas;198.51.100.8;8389;pw-dallas-2;aes-256-gcm\r\n")
                                       .arg(SECRET)
                                       .toUtf8())));
        LogCapture capture;
        const QList<StealthProxy> proxies = HalvorenConfig::getStealthProxies();
        const StealthProxyInfoList infos = HalvorenConfig::getStealthProxiesInfo();

        QCOMPARE(ids(proxies), (QStringList{ "USA-Dallas", "GBR-London", "CHE-Zürich", "USA-Dallas" }));
        QCOMPARE(proxies.at(0).getHostname(), QStringLiteral("us-dal.example"));
        QVERIFY(proxies.at(0).mustResolve());
        QCOMPARE(proxies.at(0).getPassword(), QStringLiteral("pw-dallas"));
        QCOMPARE(proxies.at(0).getMethod(), QStringLiteral("chacha20-ietf-poly1305"));
        // A line of four fields is enough: port and host are checked, while missing password and
        // method just stay empty.
        QCOMPARE(proxies.at(1).getAddress(), QHostAddress("198.51.100.7"));
        QCOMPARE(proxies.at(1).getPort(), quint16(443));
        QVERIFY(proxies.at(1).getPassword().isEmpty());
        QVERIFY(proxies.at(1).getMethod().isEmpty());
        QVERIFY(proxies.at(2).mustResolve());
        QCOMPARE(proxies.at(2).getMethod(), QStringLiteral("aes-256-gcm"));
        QCOMPARE(proxies.at(3).getAddress(), QHostAddress("198.51.100.8"));
        QCOMPARE(proxies.at(3).getMethod(), QStringLiteral("aes-256-gcm"));

        // Every entry is offered for the choice, valid or not.
        QCOMPARE(ids(infos), (QStringList{ "USA-Dallas", "GBR-London", "DEU-Berlin", "FRA-Paris", "JPN-Tokyo",
                                           "CHE-Zürich", "CHE-Geneva", "ITA-Milan", "USA-Dallas" }));

        // Numbered as lines of the text, headers and blank lines counted;
        // the password is blanked.
        const QString prefix = QStringLiteral("Can't parse configs-stealth-proxies.csv, line ");
        // Five warnings for two readings, so only getStealthProxies() reports refused lines; the
        // reading for the choice checks neither host nor port.
        QCOMPARE(capture.matching(prefix),
                 (QStringList{
                     prefix + "4: Not a port number: ; context: DEU;Berlin;de.example",
                     prefix + "5: Not a valid hostname or IP address: Empty-String; context: FRA;Paris;;8388;;aes-256-gcm",
                     prefix + "7: Not a valid hostname or IP address: ' jp.example'; context: JPN;Tokyo; jp.example;8388;;aes-256-gcm",
                     prefix + "10: Not a valid hostname or IP address: 'ch_2.example'; context: CHE;Geneva;ch_2.example;8388;;aes-256-gcm",
                     prefix + "11: Port number out of range: 65536; context: ITA;Milan;it.example;65536;;aes-256-gcm",
                 }));
        for (const QString& message : capture.messages()) {
            QVERIFY2(!message.contains(SECRET), qPrintable(message));
            QVERIFY(!message.contains(QLatin1String(HALVOREN_STEALTH_KEY_B64)));
            QVERIFY(!message.contains(QLatin1String(HALVOREN_STEALTH_NONCE_B64)));
        }
    }

    void shippedList()
    {
        // Drops the directory that init() recorded, so the list read below comes from what
        // execute() sets up and not from m_config.
        TestSupport::clearSettings();
        LocalConfigSource().execute();
        QFile plain(TestSupport::sourceDir() + "/resources/config/" + LIST_FILE);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        // Trimming first removes the final line feed, which would otherwise give an empty last
        // row; mid(1) then skips the header.
        const QList<QByteArray> rows = plain.readAll().trimmed().split('\n').mid(1);
        QVERIFY(!rows.isEmpty());

        LogCapture capture;
        const QList<StealthProxy> proxies = HalvorenConfig::getStealthProxies();
        const StealthProxyInfoList infos = HalvorenConfig::getStealthProxiesInfo();
        // Equal sizes mean that no shipped line was refused, and they keep the indexes in the loop
        // below within both lists.
        QCOMPARE(proxies.size(), rows.size());
        QCOMPARE(infos.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QStringList fields = QString::fromUtf8(rows.at(i)).split(QLatin1Char(';'));
            QCOMPARE(proxies.at(i).getId(), fields.at(0) + "-" + fields.at(1));
            QCOMPARE(proxies.at(i).getHostname(), fields.at(2));
            QCOMPARE(proxies.at(i).getPort(), fields.at(3).toUShort());
            QCOMPARE(proxies.at(i).getPassword(), fields.at(4));
            QCOMPARE(proxies.at(i).getMethod(), fields.at(5));
            // QHostAddress is null for text that is not an IP address, which is just when the host
            // has to be resolved.
            QCOMPARE(proxies.at(i).mustResolve(), QHostAddress(fields.at(2)).isNull());
            QCOMPARE(infos.getStealthProxyInfos().at(i), StealthProxyInfo(fields.at(0), fields.at(1)));
        }
        QVERIFY(capture.matching("Can't").isEmpty());
    }

    void unreadableList_data()
    {
        QTest::addColumn<bool>("configDir");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("warning");
        const QByteArray entry = encipher("USA;Dallas;us-dal.example;8388;pw;aes-256-gcm\n");
        // The list itself is present and readable in this row, so the warning can only come from
        // the missing setting.
        QTest::newRow("no configuration directory") << false << entry << "WARNING: configDir not set";
        QTest::newRow("no list") << true << QByteArray() << "WARNING: Can't open ";
        // The entry enciphers to 46 bytes, so the file is that much over the limit. The added line
        // feeds are not enciphered, which does not matter as the size alone decides.
        QTest::newRow("oversized list") << true << entry + QByteArray(HalvorenConfig::STEALTH_PROXIES_LIMIT, '\n')
                                        << "File is larger than ";
    }

    void unreadableList()
    {
        QFETCH(bool, configDir);
        QFETCH(QByteArray, content);
        QFETCH(QString, warning);
        // Empty content means that no file is written, so the "no list" row depends on init()
        // having removed the old one.
        if (!content.isEmpty()) {
            QVERIFY(TestSupport::writeFile(listPath(), content));
        }
        if (!configDir) {
            QSettings().remove("config/configDir");
        }
        LogCapture capture;
        QVERIFY(HalvorenConfig::getStealthProxies().isEmpty());
        QVERIFY(HalvorenConfig::getStealthProxiesInfo().isEmpty());
        // One warning from each of the two operations.
        QCOMPARE(capture.matching(warning).size(), 2);
    }

    // A deployment whose stealth-list pair has the wrong length cannot
    // decipher the list: both operations give nothing, say so and throw
    // nothing.
    void pairOfWrongLength()
    {
        QVERIFY(TestSupport::writeFile(listPath(), encipher(QStringLiteral("USA;Dallas;us-dal.example;8388;%1;aes-256-gcm\n")
                                                   .arg(SECRET)
                                                   .toUtf8())));
        // Salsa20 takes a nonce of 8 bytes and a key of 16 or 32, so neither 7 nor 3 bytes fits.
        // Only the lengths matter here, not the contents.
        const CipherPair wrongLength{QByteArray(7, '\0'), QByteArray(3, '\0')};
        LogCapture capture;
        QVERIFY(HalvorenConfig::getStealthProxies(wrongLength).isEmpty());
        QVERIFY(HalvorenConfig::getStealthProxiesInfo(wrongLength).isEmpty());
        // Each operation reports the failure once, and the path in the message tells which file it
        // was.
        QCOMPARE(capture.matching("WARNING: Can't decipher " + listPath()).size(), 2);
        // The build's pair still reads the same file.
        QCOMPARE(HalvorenConfig::getStealthProxies().size(), 1);
    }
};

HALVOREN_TEST_MAIN(TestStealthProxies)
#include "tst_stealthproxies.moc"
