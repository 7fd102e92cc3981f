/*
 * Installs the archive from the program's resources through LocalConfigSource, then checks what
 * lands on disk and in the settings, when a further run copies again, and whether the installed
 * files agree with each other. init() removes both the settings and the install directory, so a
 * test has to call execute() before it reads anything with installed(). The consistency tests
 * follow references from file to file: a server row names OpenVPN files, their remote lines name
 * hosts, and dns.json must resolve those hosts.
 */
#include "support/testsupport.h"

#include "buildkeys.h"
#include "config/configtxt.h"
#include "config/configzip.h"
#include "config/halvorenconfig.h"
#include "config/localconfigsource.h"
#include "config/signedchecksums.h"
#include "config/zip_archive.h"
#include "model/salsa20.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QStandardPaths>

namespace {
// A resource that cannot be opened gives an empty array, the same as an empty one, so the failure
// shows up in the caller's comparison.
QByteArray resource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks in the install directory itself, not in the directory recorded in the settings. A missing
// file reads as empty, so a check for non-empty content also proves that the file exists.
QByteArray installed(const QString& name)
{
    QFile file(QDir(ConfigZip::installDirectory()).absoluteFilePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing or malformed JSON ends as an empty object here, and a lookup in it gives empty values in
// turn. Callers therefore check that what they loop over is not empty, or their loops would pass
// without testing anything.
QJsonObject installedJson(const QString& name)
{
    return QJsonDocument::fromJson(installed(name)).object();
}

// Alpha-3 codes of the program's country table.
const QStringList COUNTRIES = QStringLiteral(
    "BRA CAN CZE EGY FIN FRA DEU HKG ISL IRL ITA JPN MEX MYS NLD NZL NOR PAN POL ROM RUS SGP ESP SWE CHE TUN "
    "TUR GBR USA BEL DNK LUX PRT AUS IND IDN GRC CHN CRI PRK KOR ZAF SAU VNM LVA MDA UKR HUN THA ISR IMN CHL "
    "AUT BGR SVK ARE TWN PHL SVN CYP BLR SRB BHR ARG BGD").split(QLatin1Char(' '));

bool isDocumentationAddress(const QString& text)
{
    const QHostAddress address(text);
    return address.protocol() == QAbstractSocket::IPv4Protocol
        && (address.isInSubnet(QHostAddress("192.0.2.0"), 24) || address.isInSubnet(QHostAddress("198.51.100.0"), 24)
            || address.isInSubnet(QHostAddress("203.0.113.0"), 24));
}

// Salsa20 combines the data with a key stream by XOR, so the same crypt() call both enciphers and
// deciphers. Nonce and key arrive as base64 and are decoded first.
QByteArray decipher(const QByteArray& data, const char* nonce, const char* key)
{
    return Salsa20(QByteArray::fromBase64(nonce), QByteArray::fromBase64(key)).crypt(data);
}
} // namespace

class TestLocalConfigSource : public QObject
{
    Q_OBJECT

    QMap<QString, QByteArray> shippedMembers() const
    {
        QMap<QString, QByteArray> members;
        // Unpacks the archive straight from the resources, so the expected contents do not depend
        // on the installation under test.
        const zip_archive zip(resource(":/config/default.zip"));
        for (const zip_file& file : zip.files) {
            members.insert(file.name, zip.get_file_data(file));
        }
        return members;
    }

    // Hosts in dns.json that have at least one address and whose addresses all lie in the
    // documentation ranges. One address outside them drops the whole host, which then fails the
    // server list test if a configuration uses it.
    QStringList resolvable() const
    {
        const QJsonObject resolve = installedJson("dns.json").value("resolve").toObject();
        QStringList hosts;
        for (auto it = resolve.begin(); it != resolve.end(); ++it) {
            const QJsonArray addresses = it.value().toArray();
            // An empty list has to start as invalid, because the loop below would not run and
            // could not reject it. A value that is no array reads as an empty list too.
            bool valid = !addresses.isEmpty();
            for (const QJsonValue& address : addresses) {
                valid = valid && isDocumentationAddress(address.toString());
            }
            if (valid) {
                hosts.append(it.key());
            }
        }
        return hosts;
    }

private slots:
    void init()
    {
        TestSupport::clearSettings();
        // Clearing the settings leaves the files of the previous test on disk, and these alone
        // could change what the next run does.
        QDir(ConfigZip::installDirectory()).removeRecursively();
    }

    void installsShippedOnEmptyProfile()
    {
        LocalConfigSource().execute();

        // Built from the standard location instead of ConfigZip::installDirectory(), so that a
        // wrong install directory cannot confirm itself.
        const QString expectedDir
            = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/configs");
        QSettings settings;
        QCOMPARE(settings.value("config/configDir").toString(), expectedDir);
        QCOMPARE(settings.value("config/version").toInt(), 0);
        ConfigTxt line(resource(":/config/default.txt"));
        // The line is executed before its MD5 sum is asked for. The recorded sum then has to agree
        // with two sources: the hash computed over the archive and the sum given in default.txt.
        line.execute();
        const QByteArray archive = resource(":/config/default.zip");
        QCOMPARE(settings.value("config/md5sum").toString(),
                 QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Md5).toHex()));
        QCOMPARE(settings.value("config/md5sum").toString(), line.getMd5sum());
        QVERIFY(HalvorenConfig::hasValidConfig());

        const QMap<QString, QByteArray> members = shippedMembers();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            // Goes from the archive to the disk and compares bytes. A lost or altered member
            // fails; an additional file in the directory would go unnoticed.
            QCOMPARE(installed(it.key()), it.value());
        }
    }

    void reinstall_data()
    {
        QTest::addColumn<int>("recordedVersion");
        QTest::addColumn<bool>("removeDirectory");
        QTest::addColumn<bool>("reinstalled");
        // The shipped archive is recorded as version 0, so it goes in again
        // until a download records a real version.
        QTest::newRow("shipped install recorded") << 0 << false << true;
        QTest::newRow("downloaded install recorded") << 99 << false << false;
        // Version 99 alone would prevent a copy, as the row above shows, but without its directory
        // the record counts for nothing and the version falls back to 0.
        QTest::newRow("recorded directory gone") << 99 << true << true;
    }

    void reinstall()
    {
        QFETCH(int, recordedVersion);
        QFETCH(bool, removeDirectory);
        QFETCH(bool, reinstalled);
        LocalConfigSource().execute();
        const QByteArray shipped = installed("dns.json");
        QSettings().setValue("config/version", recordedVersion);
        {
            // The inner block closes the file, which puts the new content on disk before the next
            // run looks at it.
            QFile changed(QDir(ConfigZip::installDirectory()).absoluteFilePath("dns.json"));
            QVERIFY(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
            changed.write("{}");
        }
        if (removeDirectory) {
            QVERIFY(QDir(ConfigZip::installDirectory()).removeRecursively());
        }

        LocalConfigSource().execute();
        // The content shows whether a copy took place: after a skipped one dns.json still holds
        // "{}" and differs from the shipped bytes. With version 99 and the directory kept, both
        // sides of the comparison are therefore false.
        QCOMPARE(installed("dns.json") == shipped, reinstalled);
        QCOMPARE(QSettings().value("config/version").toInt(), reinstalled ? 0 : recordedVersion);
    }

    // The command line installs the shipped archive and the back end asks
    // for it again at the same start: over the untouched install the copy
    // is skipped, once; any change to the files or the "config" keys in
    // between, and the run after a skipped one, install it again.
    void secondRunOfOneStart_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("copied");
        QTest::newRow("untouched") << QString() << false;
        QTest::newRow("file rewritten alike") << QStringLiteral("file") << true;
        QTest::newRow("file added") << QStringLiteral("extra file") << true;
        QTest::newRow("MD5 key changed") << QStringLiteral("md5sum") << true;
        QTest::newRow("directory key changed") << QStringLiteral("configDir") << true;
    }

    void secondRunOfOneStart()
    {
        QFETCH(QString, change);
        QFETCH(bool, copied);
        const QString member = QDir(ConfigZip::installDirectory()).absoluteFilePath("dns.json");
        // A copy writes the same bytes again, so the content cannot reveal it; the metadata change
        // time can. The lambda builds a new QFileInfo per call, since an existing one may hold
        // cached times.
        const auto stamp = [&member] { return QFileInfo(member).fileTime(QFileDevice::FileMetadataChangeTime); };
        LocalConfigSource().execute();
        const QByteArray shipped = installed("dns.json");
        const QDateTime first = stamp();
        // Far enough apart for the file times to tell the installs apart.
        QTest::qWait(30);
        QSettings settings;
        // Writes identical bytes over the old ones, so nothing but the file times differs. The
        // file is closed at the end of the branch, before the time is taken again.
        if (change == QLatin1String("file")) {
            QFile file(member);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(shipped) == shipped.size());
        } else if (change == QLatin1String("extra file")) {
            // This row leaves dns.json alone, so a new time on it can only come from the second
            // run, set off by the additional file.
            TestSupport::writeFile(QDir(ConfigZip::installDirectory()).absoluteFilePath("extra.txt"), "x");
        } else if (change == QLatin1String("md5sum")) {
            settings.setValue("config/md5sum", settings.value("config/md5sum").toString() + "0");
        } else if (change == QLatin1String("configDir")) {
            // The trailing slash names the same directory, yet the differing text is enough to
            // cause a copy. The check after the run expects the key without the slash again.
            settings.setValue("config/configDir", ConfigZip::installDirectory() + "/");
        }
        // Taken after the change and before the run, so that the test's own write to dns.json is
        // not mistaken for a copy.
        const QDateTime changed = stamp();
        QTest::qWait(30);

        LocalConfigSource().execute();
        QCOMPARE(stamp() != changed, copied);
        QCOMPARE(installed("dns.json"), shipped);
        // This QSettings object is older than the run. It still sees the new values, because
        // objects for the same settings share their data within a process.
        QCOMPARE(settings.value("config/version").toInt(), 0);
        QCOMPARE(settings.value("config/configDir").toString(), ConfigZip::installDirectory());

        if (!copied) {
            // The run after a skipped one copies again, as every run does
            // while no download has succeeded.
            LocalConfigSource().execute();
            // In this row nothing touched the file since the first install, so a time other than
            // the first one proves that the third run copied.
            QVERIFY(stamp() != first);
        }
    }

    // The shipped list is signed with the build's key and covers every
    // member, so the trust files can be read through it.
    void shippedChecksumsVerify()
    {
        LocalConfigSource().execute();
        const SignedChecksums checksums;
        QVERIFY(!checksums.isEmpty());
        const QMap<QString, QByteArray> members = shippedMembers();
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            // The list cannot contain its own checksum, nor that of a signature made over it, so
            // these two members are left out.
            if (it.key() == SignedChecksums::CHECKSUMS_FILE || it.key() == SignedChecksums::SIGNATURE_FILE) {
                continue;
            }
            QVERIFY2(checksums.verifyChecksum(it.key(), it.value()), qPrintable(it.key()));
            // The limit counts UTF-8 bytes, not characters: a name of 40 two-byte characters would
            // take 80 and fail.
            QVERIFY(it.key().toUtf8().size() <= 64);
        }
        QVERIFY(!checksums.loadVerified("trusted-tls-certs.pem", 256000).isEmpty());
        QCOMPARE(installed(SignedChecksums::SIGNATURE_FILE).size(), 89);
    }

    void shippedServerListIsConsistent()
    {
        LocalConfigSource().execute();
        const QStringList hosts = resolvable();
        // Captures the word after "remote": the line "remote a.example 1194" gives "a.example".
        // The required white space keeps out options that merely begin alike, such as
        // "remote-cert-tls server".
        static const QRegularExpression remote(QStringLiteral("^\\s*remote\\s+([^ ]+)"));

        // Without trimmed(), a line break at the end would add an empty last row, and that row
        // would fail the field count.
        const QList<QByteArray> rows = installed("configs2.csv").trimmed().split('\n');
        QVERIFY(rows.first().toUpper().startsWith("COUNTRY"));
        QStringList ids;
        for (const QByteArray& row : rows.mid(1)) {
            const QStringList fields = QString::fromUtf8(row).split(QLatin1Char(';'));
            // Comes before the fields are used by index: a failed QCOMPARE leaves the test, so a
            // short row cannot be read past its end.
            QCOMPARE(fields.size(), 9);
            QVERIFY2(COUNTRIES.contains(fields.at(0)), qPrintable(fields.at(0)));
            ids.append(fields.at(0) + QLatin1Char('-') + fields.at(1));
            for (const QString& name : { fields.at(2), fields.at(3) }) {
                // A file that is not installed becomes a single empty line here. It has no remote,
                // so the count below fails and prints the file's name.
                const QStringList lines = QString::fromUtf8(installed(name)).split(QLatin1Char('\n'));
                int remotes = 0;
                for (const QString& line : lines) {
                    const auto match = remote.match(line.trimmed());
                    if (match.hasMatch()) {
                        ++remotes;
                        QVERIFY2(hosts.contains(match.captured(1)), qPrintable(match.captured(1)));
                    }
                }
                QVERIFY2(remotes > 0, qPrintable(name));
                // Compares whole, untrimmed lines, unlike the search for remotes: indentation or a
                // carriage return on this line would make the test fail.
                QVERIFY(lines.contains(QStringLiteral("ca ca.crt")));
            }
            bool ok = false;
            // Only the success flag matters; the number itself is not used.
            fields.at(6).toDouble(&ok);
            QVERIFY(ok);
        }
        QVERIFY(ids.contains(QStringLiteral("USA-Dallas")));
        QVERIFY(ids.size() >= 24);

        for (const QString& file : { QStringLiteral("openconnect.json"), QStringLiteral("wireguard.json") }) {
            // Both files nest alike: country, then city, then "servers" and "ports". A city may
            // lack servers, as the loop then has nothing to check, but it must list a port.
            const QJsonObject sites = installedJson(file).value("serverSites").toObject();
            QVERIFY(!sites.isEmpty());
            for (auto country = sites.begin(); country != sites.end(); ++country) {
                QVERIFY(COUNTRIES.contains(country.key()));
                const QJsonObject cities = country.value().toObject();
                for (auto city = cities.begin(); city != cities.end(); ++city) {
                    for (const QJsonValue& server : city.value().toObject().value("servers").toArray()) {
                        QVERIFY2(hosts.contains(server.toString()), qPrintable(server.toString()));
                    }
                    QVERIFY(!city.value().toObject().value("ports").toArray().isEmpty());
                }
            }
        }
        QVERIFY(!installed("dedicated-udp.conf").isEmpty());
        QVERIFY(!installed("dedicated-tcp.conf").isEmpty());
    }

    // What the build enciphered deciphers with the program's keys.
    void shippedSecretsDecipher()
    {
        LocalConfigSource().execute();
        const QJsonObject config = installedJson("config5.json");
        const QJsonArray offers = config.value("default").toObject().value("supportedCiphers").toArray();
        QVERIFY(!offers.isEmpty());
        for (const QJsonValue& offer : offers) {
            const QString key = offer.toObject().value("tlskey").toString();
            // An offer may do without a key file; if it names one, that file must be installed and
            // have content.
            QVERIFY(key.isEmpty() || !installed(key).isEmpty());
        }
        // Eight or more printable ASCII characters without spaces. A wrong key or nonce gives
        // arbitrary bytes, which hardly ever fit this pattern, so a match shows that the keys
        // belong together.
        static const QRegularExpression printable(QStringLiteral("^[\\x21-\\x7e]{8,}$"));
        const QJsonArray entries = config.value("default").toObject().value("supportedShadowShocksConfigs").toArray();
        QVERIFY(!entries.isEmpty());
        for (const QJsonValue& entry : entries) {
            const QByteArray pass = QByteArray::fromBase64(entry.toObject().value("pass").toString().toUtf8());
            const QString password = QString::fromUtf8(
                decipher(pass, HALVOREN_SHADOWSOCKS_NONCE_B64, HALVOREN_SHADOWSOCKS_KEY_B64));
            QVERIFY2(printable.match(password).hasMatch(), "a shadowsocks password does not decipher");
        }

        const QByteArray stealth = installed("configs-stealth-proxies.csv");
        // The raw file must not show its header, which proves that it was installed enciphered;
        // the same header has to appear once it is deciphered.
        QVERIFY(!stealth.startsWith("COUNTRY"));
        const QList<QByteArray> lines
            = decipher(stealth, HALVOREN_STEALTH_NONCE_B64, HALVOREN_STEALTH_KEY_B64).trimmed().split('\n');
        QVERIFY(lines.first().startsWith("COUNTRY;"));
        QVERIFY(lines.size() > 2);
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(';');
            QCOMPARE(fields.size(), 6);
            QVERIFY(COUNTRIES.contains(QString::fromUtf8(fields.at(0))));
            bool ok = false;
            // toUShort() gives 0 with ok false for text and for numbers above 65535, such as
            // 70000. It stands to the left of &&, so ok is set before it is read, and the accepted
            // range is 1 to 65535.
            QVERIFY(fields.at(3).toUShort(&ok) > 0 && ok);
        }
    }

    void shippedTrustFilesParse()
    {
        LocalConfigSource().execute();
        // fromData() skips what it cannot parse and may return an empty list, hence the two checks
        // before the loop.
        const QList<QSslCertificate> pinned = QSslCertificate::fromData(installed("trusted-tls-certs.pem"));
        const QList<QSslCertificate> authorities = QSslCertificate::fromData(installed("trusted-ca-certs.pem"));
        QVERIFY(!pinned.isEmpty());
        QVERIFY(!authorities.isEmpty());
        // The name is the part of the first line before the first "|", and every pinned
        // certificate below must have been issued under it.
        const QString trustedName
            = QString::fromUtf8(installed("trusted-ca-certs.csv").split('\n').first().split('|').first());
        for (const QSslCertificate& leaf : pinned) {
            QVERIFY(!leaf.isSelfSigned());
            // Measured against the clock of the machine, so the pinned certificates must be
            // unexpired on the day the test runs.
            QVERIFY(leaf.expiryDate() > QDateTime::currentDateTime());
            // value(0) gives an empty string if the certificate has no DNS name, which fails the
            // check instead of reading outside the list.
            QVERIFY(leaf.subjectAlternativeNames().values(QSsl::DnsEntry).value(0).endsWith(".example"));
            QCOMPARE(leaf.issuerInfo(QSslCertificate::CommonName).value(0), trustedName);
        }
        QCOMPARE(QSslCertificate::fromData(installed("ca.crt")).size(), 1);
        QVERIFY(installed("ta.key").contains("-----BEGIN OpenVPN Static key V1-----"));
    }
};

HALVOREN_TEST_MAIN(TestLocalConfigSource)
#include "tst_localconfigsource.moc"
