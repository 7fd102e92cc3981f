/*
 * Checks how BackendSettings stores the user's own server sites: dedicated-IP sites and WireGuard
 * files, each an array under "server-sites" in QSettings. Tests write through one BackendSettings
 * and read through another or through raw QSettings, so they see both the objects and the stored
 * keys. Some plant elements that cannot be read and check that these are skipped with a warning
 * yet survive later writes, until logout() clears them. initTestCase() installs the configuration
 * files once; init() then clears the settings and records their directory again before each test,
 * since reading sites depends on it.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/configbuilder.h"
#include "fixtures/logcapture.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {
// Array names as QSettings takes them. The elements are numbered from 1 in the stored keys and
// "/size" holds their count, so index 1 of an array is found under "/2/".
const QString DEDICATED = QStringLiteral("server-sites/dedicated-ip");
const QString WIREGUARD_FILES = QStringLiteral("server-sites/wireguardcustomconfig");

// Part of every WireGuard text made here, so a log message that quoted such a file would be caught
// by a search for it.
const QString PRIVATE_KEY = QStringLiteral("yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=");

// A user's WireGuard file; the comment line holds non-ASCII letters.
QString wireGuardText(const QString& endpoint)
{
    // Filling both places in one arg() call replaces them in a single pass, so inserted text is
    // not searched for further markers. The endpoint is given as "host:port".
    return QStringLiteral("[Interface]\n"
                          "# Büro in Zürich – 東京\n"
                          "PrivateKey = %1\n"
                          "Address = 10.7.0.2/32\n"
                          "DNS = 10.7.0.1\n"
                          "\n"
                          "[Peer]\n"
                          "PublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                          "AllowedIPs = 0.0.0.0/0\n"
                          "Endpoint = %2\n")
        .arg(PRIVATE_KEY, endpoint);
}

// Every key under a root group with its value, to see what a call changed.
QMap<QString, QVariant> dump(const QString& group)
{
    // The keys are relative to the group, such as "dedicated-ip/2/port", and allKeys() includes
    // those of nested groups. Comparing two dumps therefore shows an added, a removed and a
    // changed key alike.
    QSettings raw;
    raw.beginGroup(group);
    QMap<QString, QVariant> values;
    for (const QString& key : raw.allKeys()) {
        values.insert(key, raw.value(key));
    }
    return values;
}

// The lines of the settings file that hold one element of an array of the
// group "server-sites" (1-based, as the file numbers them), without the
// array prefix.
QStringList storedElementLines(int number, const QString& array = QStringLiteral("dedicated-ip"))
{
    QSettings raw;
    // QSettings may hold changes in memory; the file is read directly below, so they have to be
    // written out first.
    raw.sync();
    QFile file(raw.fileName());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // In the settings file the group is a section and the rest of the key is joined by
    // backslashes: element 2 of "dedicated-ip" has lines such as "dedicated-ip\2\port=70000". The
    // closing backslash keeps number 2 from also matching 20.
    const QString prefix = QStringLiteral("%1\\%2\\").arg(array).arg(number);
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix.toUtf8())) {
            lines.append(QString::fromUtf8(line.mid(prefix.size())));
        }
    }
    // Sorted so that a comparison depends on the lines themselves and not on their order in the
    // file.
    lines.sort();
    return lines;
}

QByteArray crypt(const QByteArray& data)
{
    // A new cipher for each call, so equal input gives equal output and stored bytes can be
    // compared with what this returns.
    return BackendSettings::newCrypt().crypt(data);
}
} // namespace

class TestStoredServerSites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    static HalvorenServerSite dedicated(const QString& country, const QString& comment, const QString& address,
                                        const QByteArray& key = QByteArray())
    {
        // Takes the directory from the settings, so "config/configDir" must be set when this is
        // called. Apart from the arguments all sites made here are alike: no protocol or port
        // filter, and WireGuard, OpenConnect and OpenVPN all supported.
        return HalvorenServerSite::dedicatedServerSite(country, comment, false, address, BackendSettings().configDir(),
                                                       ServerSiteProtocolFilter(), ServerSitePortFilter(), true, 51000,
                                                       true, 4443, true, key);
    }

    static void writeWireGuardElement(int index, const QString& country, const QString& comment,
                                      const QByteArray& stored)
    {
        QSettings raw;
        // With no size given, QSettings derives it from the highest index used between
        // beginWriteArray() and endArray(). Writing index 1 thus sets the size to 2 and keeps
        // element 1 as it was. Calls must therefore go upwards: writing a lower index last would
        // shrink the array.
        raw.beginWriteArray(WIREGUARD_FILES);
        raw.setArrayIndex(index);
        raw.setValue("country-code", country);
        raw.setValue("comment", comment);
        raw.setValue("wireguard-config", stored);
        raw.endArray();
    }

private slots:
    void initTestCase()
    {
        TestSupport::ConfigBuilder builder;
        // The port 8443 is what dedicatedElementDefaults() expects for a site without a stored
        // OpenConnect port. The directory stays in place for all tests, as clearing the settings
        // does not touch it.
        builder.set("openconnect.json", R"({"default": {"port": 8443}, "serverSites": {}})")
            .set("config5.json", R"({"default": {"supportedCiphers": [
                    {"protocol": "UDP", "port": 1194, "ciphers": ["AES-256-GCM"], "auth": "SHA512"},
                    {"protocol": "TCP", "port": 443, "ciphers": ["AES-256-GCM"], "auth": "SHA512"}]}})")
            .set("dedicated-udp.conf", "client\nproto udp\n")
            .set("dedicated-tcp.conf", "client\nproto tcp\n");
        QVERIFY(builder.writeDirectory(m_config.path()));
    }

    void init()
    {
        // Clearing has to come first, or it would take the recorded directory with it.
        TestSupport::clearSettings();
        QSettings().setValue("config/configDir", m_config.path());
    }

    void dedicatedSitesRoundTrip()
    {
        const QByteArray key = PRIVATE_KEY.toLocal8Bit();
        // The two sites have opposite values for each flag, and only this one has filters and a
        // key. A value that was dropped, or read from the wrong element, would show in the
        // comparison below.
        const HalvorenServerSite office = HalvorenServerSite::dedicatedServerSite(
            "NLD", "Office", true, "203.0.113.7", m_config.path(), ServerSiteProtocolFilter("TCP"),
            ServerSitePortFilter(443), true, 51000, false, 4443, true, key);
        const HalvorenServerSite home = HalvorenServerSite::dedicatedServerSite(
            "DEU", "Zuhause", false, "vpn.home.example", m_config.path(), ServerSiteProtocolFilter(),
            ServerSitePortFilter(), false, 9443, true, 8443, false, QByteArray());
        // The null site has no dedicated IP: it is not stored and takes no index.
        BackendSettings().setServerSitesWithDedicatedIp({office, HalvorenServerSite(), home});

        QSettings raw;
        // Two elements for three sites given: the null site in the middle leaves no gap, so "home"
        // is at index 1.
        QCOMPARE(raw.beginReadArray(DEDICATED), 2);
        raw.setArrayIndex(0);
        QCOMPARE(raw.value("ip-address").toString(), QStringLiteral("203.0.113.7"));
        QCOMPARE(raw.value("protocol").toString(), QStringLiteral("TCP"));
        QCOMPARE(raw.value("port").toInt(), 443);
        // The private key is stored enciphered only.
        QCOMPARE(raw.value("dedicatedIpWireGuardPrivateKey").toByteArray(), crypt(key));
        raw.setArrayIndex(1);
        QCOMPARE(raw.value("ip-address").toString(), QStringLiteral("vpn.home.example"));
        raw.endArray();
        // At the root of the store, not inside "preferences".
        QVERIFY(raw.contains(DEDICATED + "/size"));
        QVERIFY(!raw.contains("preferences/" + DEDICATED + "/size"));

        const QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 2);
        QCOMPARE(sites.at(0).getId(), QStringLiteral("NLD-203.0.113.7"));
        QCOMPARE(sites.at(1).getId(), QStringLiteral("DEU-vpn.home.example"));
        for (qsizetype i = 0; i < sites.size(); ++i) {
            // Reading keeps the order of writing, so the index alone pairs a site with its
            // original.
            const HalvorenServerSite& expected = i == 0 ? office : home;
            const HalvorenServerSite& site = sites.at(i);
            QCOMPARE(site.getCityName(), expected.getCityName());
            QCOMPARE(site.isServerManagedServer(), expected.isServerManagedServer());
            QCOMPARE(site.getDedicatedIpProtocol(), expected.getDedicatedIpProtocol());
            QCOMPARE(site.getDedicatedIpOpenVpnPort(), expected.getDedicatedIpOpenVpnPort());
            QCOMPARE(site.isWireGuardSupported(), expected.isWireGuardSupported());
            QCOMPARE(site.getDedicatedWireGuardPort(), expected.getDedicatedWireGuardPort());
            QCOMPARE(site.isOpenConnectSupported(), expected.isOpenConnectSupported());
            QCOMPARE(site.getDedicatedOpenConnectPort(), expected.getDedicatedOpenConnectPort());
            QCOMPARE(site.isOpenVpnSupported(), expected.isOpenVpnSupported());
            QCOMPARE(site.getDedicatedWireGuardPrivateKey(), expected.getDedicatedWireGuardPrivateKey());
            // The list of protocols is worked out from the flags and filters, so this also checks
            // that they act the same after reading.
            QCOMPARE(site.supportedProtocols(), expected.supportedProtocols());
        }
    }

    void dedicatedElementDefaults()
    {
        {
            // Written without BackendSettings so that keys can be left out. The inner block ends
            // the life of this object before the sites are read.
            QSettings raw;
            raw.beginWriteArray(DEDICATED);
            raw.setArrayIndex(0);
            raw.setValue("country-code", "USA");
            raw.setValue("ip-address", "198.51.100.4");
            raw.setArrayIndex(1);
            raw.setValue("comment", "nothing else");
            raw.endArray();
        }
        const QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 2);
        const HalvorenServerSite& site = sites.at(0);
        QCOMPARE(site.getId(), QStringLiteral("USA-198.51.100.4"));
        QVERIFY(!site.isServerManagedServer());
        // The defaults differ: without a stored flag WireGuard counts as not supported,
        // OpenConnect and OpenVPN as supported.
        QVERIFY(!site.isWireGuardSupported());
        QCOMPARE(site.getDedicatedWireGuardPort(), 9443);
        QVERIFY(site.isOpenConnectSupported());
        // The default port of the installed "openconnect.json".
        QCOMPARE(site.getDedicatedOpenConnectPort(), 8443);
        QVERIFY(site.isOpenVpnSupported());
        // An empty protocol and port 0 mean that no filter is set, which is why both UDP and TCP
        // are offered below.
        QCOMPARE(site.getDedicatedIpProtocol(), QString());
        QCOMPARE(site.getDedicatedIpOpenVpnPort(), 0);
        QVERIFY(!site.hasDedicatedWireGuardPrivateKey());
        QCOMPARE(site.supportedProtocols(),
                 (QList<ServerSiteProperties::Protocol>{ServerSiteProperties::UDP, ServerSiteProperties::TCP}));
        QCOMPARE(sites.at(1).dedicatedIp(), QStringLiteral("0.0.0.0"));
    }

    // A stored port out of range cannot make a site: that element is left
    // out (and left in the store), the others still read.
    void dedicatedElementWithInvalidPortIsSkipped()
    {
        BackendSettings().setServerSitesWithDedicatedIp(
            {dedicated("NLD", "a", "192.0.2.1"), dedicated("NLD", "b", "192.0.2.2")});
        // Ports end at 65535. Key "/2/" is the element with index 1, and the warning checked below
        // counts by index.
        QSettings().setValue(DEDICATED + "/2/port", 70000);
        const auto before = dump("server-sites");

        LogCapture capture;
        const QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.at(0).getId(), QStringLiteral("NLD-192.0.2.1"));
        QCOMPARE(capture.matching("Skipping the stored dedicated-IP site at index 0").size(), 0);
        QCOMPARE(capture.matching("Skipping the stored dedicated-IP site at index 1").size(), 1);
        // Reading must not tidy up the store: the skipped element and the array size are as
        // before.
        QCOMPARE(dump("server-sites"), before);
    }

    // An element this version cannot read stays in the store, its keys
    // and values byte for byte, whatever the lists written around it.
    void unreadableElementSurvivesRewrites()
    {
        BackendSettings().setServerSitesWithDedicatedIp(
            {dedicated("NLD", "a", "192.0.2.1"), dedicated("NLD", "b", "192.0.2.2", "a2V5")});
        {
            QSettings raw;
            raw.setValue(DEDICATED + "/2/port", 70000);
            // A key of another version, kept with the rest.
            raw.setValue(DEDICATED + "/2/future-key", "x, y");
        }
        const QStringList before = storedElementLines(2);
        // Makes sure the lines were found at all; otherwise the later comparison could succeed
        // with two empty lists.
        QVERIFY2(before.contains("port=70000"), qPrintable(before.join('\n')));

        // Two rewrites follow, neither of which knows of the unreadable element. The first stores
        // "a" and "c", the second "c" alone.
        QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 1);
        sites.append(dedicated("DEU", "c", "192.0.2.3"));
        BackendSettings().setServerSitesWithDedicatedIp(sites);
        sites = BackendSettings().serverSitesWithDedicatedIp();
        sites.removeFirst();
        BackendSettings().setServerSitesWithDedicatedIp(sites);

        sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.at(0).getId(), QStringLiteral("DEU-192.0.2.3"));
        // One site is returned but two elements are stored: "c" and the unreadable one, which
        // still has number 2.
        QCOMPARE(QSettings().value(DEDICATED + "/size").toInt(), 2);
        QCOMPARE(storedElementLines(2), before);

        // Logging out forgets it with the rest.
        BackendSettings().logout();
        QCOMPARE(QSettings().value(DEDICATED + "/size").toInt(), 0);
        QVERIFY(storedElementLines(2).isEmpty());
    }

    void refreshWireGuardKey()
    {
        const QByteArray oldKey("b2xkIGtleQ==");
        BackendSettings().setServerSitesWithDedicatedIp(
            {dedicated("NLD", "a", "192.0.2.1", oldKey), dedicated("NLD", "b", "192.0.2.2", oldKey)});
        auto before = dump("server-sites");

        // Not stored: nothing is written.
        BackendSettings().refreshWireGuardPriKeyFor(dedicated("NLD", "c", "192.0.2.9"), "bmV3");
        QCOMPARE(dump("server-sites"), before);

        const QByteArray newKey("bmV3IGtleQ==");
        // The comment differs from the stored "b", but country and address agree, and those make
        // up the id. The refresh must find the site all the same and leave its stored comment
        // alone.
        BackendSettings().refreshWireGuardPriKeyFor(dedicated("NLD", "renamed", "192.0.2.2"), newKey);
        const auto after = dump("server-sites");
        // Changing one entry of the old dump and comparing the whole shows that the enciphered key
        // is the only thing written, and that the first site, which had the same old key, is
        // untouched.
        before["dedicated-ip/2/dedicatedIpWireGuardPrivateKey"] = crypt(newKey);
        QCOMPARE(after, before);

        const QList<HalvorenServerSite> sites = BackendSettings().serverSitesWithDedicatedIp();
        QCOMPARE(sites.at(0).getDedicatedWireGuardPrivateKey(), oldKey);
        QCOMPARE(sites.at(1).getDedicatedWireGuardPrivateKey(), newKey);
    }

    // A file is stored as the base64 text of its UTF-8 bytes. Earlier
    // builds stored it enciphered behind "enciphered:": that form still
    // reads, and the next write stores the plain form again.
    void wireGuardFileForms_data()
    {
        QTest::addColumn<QByteArray>("stored");
        const QByteArray text = wireGuardText("wg.example.net:51821").toUtf8();
        QTest::newRow("base64 of the text") << text.toBase64();
        // The order matters: the UTF-8 bytes are enciphered, the result is turned into base64, and
        // the marker is put in front of that as plain text.
        QTest::newRow("enciphered by an earlier build") << crypt(text).toBase64().prepend("enciphered:");
    }

    void wireGuardFileForms()
    {
        QFETCH(QByteArray, stored);
        const QString text = wireGuardText("wg.example.net:51821");
        writeWireGuardElement(0, "CHE", "Zürich", stored);

        const QList<WireGuardConfig> configs = BackendSettings().serverSitesWithWireGuardConfigFile();
        QCOMPARE(configs.size(), 1);
        // The text holds letters outside ASCII, so equality also shows that the bytes were read as
        // UTF-8 again.
        QCOMPARE(configs.at(0).configuration, text);
        QCOMPARE(configs.at(0).countryCode, QStringLiteral("CHE"));
        QCOMPARE(configs.at(0).comment, QStringLiteral("Zürich"));
        QCOMPARE(configs.at(0).privateKey, PRIVATE_KEY);
        QCOMPARE(configs.at(0).endpointHost, QStringLiteral("wg.example.net"));
        QCOMPARE(configs.at(0).endpointPort, 51821);

        // Both rows write back what they have read and must end with the same plain form,
        // whichever form they began with.
        BackendSettings().setServerSitesWithWireGuardConfigFile(configs);
        const QVariant written = QSettings().value(WIREGUARD_FILES + "/1/wireguard-config");
        // The type is checked too: base64 text set as a string would have the same characters but
        // come back as a QString.
        QCOMPARE(written.typeId(), QMetaType::QByteArray);
        QCOMPARE(written.toByteArray(), text.toUtf8().toBase64());
        QCOMPARE(BackendSettings().serverSitesWithWireGuardConfigFile().at(0).configuration, text);
    }

    // The files hold private keys: the store stays the owner's alone, also
    // when its file was removed and is made anew by the write.
    void wireGuardFilesKeepTheStorePrivate()
    {
        // This object exists before the file is removed and does the writing afterwards, so the
        // file is made anew by a store that is already open.
        BackendSettings settings;
        const QByteArray path = QFile::encodeName(settings.fileName());
        QVERIFY(QFile::remove(settings.fileName()));
        settings.setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "file", wireGuardText("192.0.2.10:51820"))});

        struct stat st {};
        // The permission bits are read from the file system itself. The mask 0777 drops the file
        // type, and 0600 leaves reading and writing to the owner only.
        QCOMPARE(::stat(path.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // Written at once, not when the object goes.
        QFile file(settings.fileName());
        // The settings object is still alive at this point, so the content cannot come from a
        // write in its destructor.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("wireguardcustomconfig"));
    }

    void wireGuardFilesInOrderAndLookUp()
    {
        const QList<WireGuardConfig> configs{WireGuardConfig("CHE", "first", wireGuardText("192.0.2.10:51820")),
                                             WireGuardConfig("AUT", "second", wireGuardText("192.0.2.20:443"))};
        BackendSettings settings;
        settings.setServerSitesWithWireGuardConfigFile(configs);
        QCOMPARE(QSettings().value(WIREGUARD_FILES + "/size").toInt(), 2);

        const QList<WireGuardConfig> read = settings.serverSitesWithWireGuardConfigFile();
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).comment, QStringLiteral("first"));
        QCOMPARE(read.at(1).comment, QStringLiteral("second"));

        const HalvorenServerSite second = HalvorenServerSite::createFromWireguardConfig(configs.at(1));
        QCOMPARE(second.getId(), QStringLiteral("AUT-192.0.2.20"));
        QVERIFY(settings.hasServerSiteCustomWireGuardConfiguration(second));
        QCOMPARE(settings.getWireguardCustomConfigForServerSite(second).comment, QStringLiteral("second"));

        // A dedicated site on another address has no file.
        const HalvorenServerSite other = dedicated("AUT", "second", "192.0.2.21");
        QVERIFY(!settings.hasServerSiteCustomWireGuardConfiguration(other));
        const WireGuardConfig none = settings.getWireguardCustomConfigForServerSite(other);
        QVERIFY(none.configuration.isEmpty());
        QVERIFY(none.comment.isEmpty());
        // What comes back for a site without a file is an empty configuration with the default
        // port, so callers have to ask hasServerSiteCustomWireGuardConfiguration() to tell the
        // cases apart.
        QCOMPARE(none.endpointPort, 51820);

        // Writing an empty list clears the array, as all of its elements could be read. Unreadable
        // ones would stay, as unreadableWireGuardFileSurvivesRewrites() shows.
        settings.setServerSitesWithWireGuardConfigFile({});
        QCOMPARE(QSettings().value(WIREGUARD_FILES + "/size").toInt(), 0);
        QVERIFY(settings.serverSitesWithWireGuardConfigFile().isEmpty());
    }

    // A stored file that no longer parses is left out with a warning that
    // shows neither its text nor its key; the store keeps it.
    void invalidWireGuardFileIsSkipped()
    {
        BackendSettings().setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "good", wireGuardText("192.0.2.10:51820"))});
        // Without a "[Peer]" section the text deciphers well but is no valid configuration. It
        // still contains the private key, which gives the search of the log messages something to
        // find.
        const QString broken = wireGuardText("192.0.2.11:51820").replace("[Peer]", "[Nobody]");
        writeWireGuardElement(1, "CHE", "broken", crypt(broken.toUtf8()).toBase64().prepend("enciphered:"));
        // Fails a step earlier: what follows the marker is not base64. Both elements must end in
        // the same two warnings.
        writeWireGuardElement(2, "CHE", "garbage", "enciphered:!!!");
        const auto before = dump("server-sites");

        LogCapture capture;
        BackendSettings settings;
        const QList<WireGuardConfig> configs = settings.serverSitesWithWireGuardConfigFile();
        QCOMPARE(configs.size(), 1);
        QCOMPARE(configs.at(0).comment, QStringLiteral("good"));
        QCOMPARE(capture.matching("Skipping the stored WireGuard configuration").size(), 2);
        QCOMPARE(capture.matching("WireGuard configuration is not valid.").size(), 2);
        for (const QString& message : capture.messages()) {
            QVERIFY2(!message.contains(PRIVATE_KEY), qPrintable(message));
        }
        // The lookup by site has to skip the broken file as well, even though country and address
        // match what it holds.
        QVERIFY(!settings.hasServerSiteCustomWireGuardConfiguration(
            HalvorenServerSite::dedicatedWireGuardServerSite("CHE", "broken", false, "192.0.2.11", 51820, {})));
        // Neither reading nor looking up may remove or rewrite the two bad elements.
        QCOMPARE(dump("server-sites"), before);
    }

    // A file this version cannot read stays as stored when the list is
    // written again without it; logging out forgets it with the rest.
    void unreadableWireGuardFileSurvivesRewrites()
    {
        BackendSettings().setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "good", wireGuardText("192.0.2.10:51820"))});
        const QString broken = wireGuardText("192.0.2.11:51820").replace("[Peer]", "[Nobody]");
        // Stored in the plain base64 form this time, so it is the parsing that fails and not the
        // deciphering.
        writeWireGuardElement(1, "CHE", "broken", broken.toUtf8().toBase64());
        const QStringList before = storedElementLines(2, "wireguardcustomconfig");
        // Proves that the element was found under number 2, so the comparison after the rewrites
        // is not between empty lists.
        QVERIFY2(before.contains("comment=broken"), qPrintable(before.join('\n')));

        QList<WireGuardConfig> configs = BackendSettings().serverSitesWithWireGuardConfigFile();
        QCOMPARE(configs.size(), 1);
        // As with the dedicated sites, the list is written once with a file added and once with
        // the good one removed. The broken file is in neither list.
        configs.append(WireGuardConfig("AUT", "added", wireGuardText("192.0.2.20:443")));
        BackendSettings().setServerSitesWithWireGuardConfigFile(configs);
        configs = BackendSettings().serverSitesWithWireGuardConfigFile();
        configs.removeFirst();
        BackendSettings().setServerSitesWithWireGuardConfigFile(configs);

        configs = BackendSettings().serverSitesWithWireGuardConfigFile();
        QCOMPARE(configs.size(), 1);
        QCOMPARE(configs.at(0).comment, QStringLiteral("added"));
        // The added file has moved up to number 1, and the broken one keeps number 2 with its
        // lines unchanged.
        QCOMPARE(QSettings().value(WIREGUARD_FILES + "/size").toInt(), 2);
        QCOMPARE(storedElementLines(2, "wireguardcustomconfig"), before);

        BackendSettings().logout();
        QCOMPARE(QSettings().value(WIREGUARD_FILES + "/size").toInt(), 0);
        QVERIFY(storedElementLines(2, "wireguardcustomconfig").isEmpty());
    }

    // Before any configuration is installed nothing is read or refreshed.
    void nothingWithoutConfiguration()
    {
        // The elements are stored while the directory is still recorded, so they are valid. When
        // nothing is returned later, the missing setting is the only cause.
        BackendSettings().setServerSitesWithDedicatedIp({dedicated("NLD", "a", "192.0.2.1", "a2V5")});
        BackendSettings().setServerSitesWithWireGuardConfigFile(
            {WireGuardConfig("CHE", "file", wireGuardText("192.0.2.10:51820"))});
        QSettings().remove("config/configDir");
        const auto before = dump("server-sites");

        BackendSettings settings;
        QVERIFY(settings.serverSitesWithDedicatedIp().isEmpty());
        QVERIFY(settings.serverSitesWithWireGuardConfigFile().isEmpty());
        // This site is stored, so with a configuration in place its key would be replaced. Without
        // one the call must leave the store as it is.
        settings.refreshWireGuardPriKeyFor(dedicated("NLD", "a", "192.0.2.1"), "bmV3");
        QCOMPARE(dump("server-sites"), before);
        // Two empty dumps would be equal as well; this makes sure there was something to preserve.
        QVERIFY(!before.isEmpty());
    }
};

HALVOREN_TEST_MAIN(TestStoredServerSites)
#include "tst_storedserversites.moc"
