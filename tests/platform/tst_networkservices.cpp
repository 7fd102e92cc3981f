// Network services and their DNS servers: networksetup's listings read as
// the macOS layer reads them, the resolver file, and saving, setting and
// restoring every service's servers through the real set-uid tool and the
// networksetup stand-in, in a namespace of the test's own (so the stand-in
// keeps a machine of the test's own).

#include "fixtures/logcapture.h"
#include "fixtures/standinnamespace.h"
#include "fixtures/testbundle.h"
#include "platform/macos/adapterlist.h"
#include "platform/macos/macosxabstractionimpl.h"
#include "platform/macos/networksetup.h"
#include "platform/macos/resolvconf.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

class TestNetworkServices : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last: the spy and the layer, which work inside the
    // namespace, are gone before it. cleanup() resets them in the same order.
    std::unique_ptr<StandinNamespace> m_space;
    std::unique_ptr<MacOSXAbstractionImpl> m_os;
    std::unique_ptr<QSignalSpy> m_errors;

    void needsNamespace()
    {
        if (!TestBundle::isInside() || !TestBundle::hasRealTool())
            QSKIP("needs root: the set-uid tool runs from a test bundle");
        // Emptied before the next line because assigning a new object builds it first and destroys
        // the old one afterwards, so two namespaces under the same name would overlap.
        m_space.reset();
        m_space = std::make_unique<StandinNamespace>("kxns", false);
        QVERIFY2(m_space->isValid(), qPrintable(m_space->error()));
        m_os = std::make_unique<MacOSXAbstractionImpl>();
        // The spy keeps the two texts of each errorMessage signal, title and detail, which
        // errors() reads back by position. It needs the layer to exist already.
        m_errors = std::make_unique<QSignalSpy>(m_os.get(), &OsAbstraction::errorMessage);
    }

    // Rows of name, Enabled|Disabled, comma-separated servers.
    void services(const QList<QStringList>& rows)
    {
        QByteArray table;
        for (const QStringList& row : rows)
            table += row.join('\t').toUtf8() + '\n';
        QVERIFY(m_space->writeStateFile("services", table));
        // Calls are counted from here, so runsOf() and changes() see what the layer did with this
        // table and nothing earlier.
        m_space->clearCalls();
    }

    // Each service's servers as the stand-in keeps them.
    QStringList servers() const
    {
        QStringList list;
        for (const QByteArray& line : m_space->stateFile("services").split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 3)
                list << QString::fromUtf8(fields[0] + '=' + fields[2]);
        }
        return list;
    }

    // The recorded calls that alter a service, in the order they ran, each joined by spaces. Reads
    // are left out, so an empty result means nothing was changed, though listings may well have
    // run.
    QStringList changes() const
    {
        QStringList list;
        for (const QStringList& call : m_space->arguments()) {
            // The comparison is exact, dash included. value(0) gives an empty string for a call
            // without arguments, where an index would be out of range.
            if (call.value(0) == "setdnsservers" || call.value(0) == "-setnetworkserviceenabled")
                list << call.join(' ');
        }
        return list;
    }

    // Counts calls whose first argument equals the word exactly. A dash matters:
    // "listallnetworkservices" does not match "-listallnetworkservices", so the count also checks
    // the spelling used.
    int runsOf(const QString& word) const
    {
        int count = 0;
        for (const QStringList& call : m_space->arguments())
            count += call.value(0) == word;
        return count;
    }

    // An invalid result means the service was never saved under this key, while a valid but empty
    // list means it was saved without static servers. toStringList() gives an empty list for both,
    // so tests that care about the difference ask isValid().
    static QVariant saved(const QString& key, const QString& service)
    {
        return QSettings().value(QString("saved-network-adapter-state/%1/%2/staticNameServers").arg(key, service));
    }

    // One line per error as "title | detail", empty when there was none. It serves both as failure
    // text and as a value compared whole, where a second error would show as an extra line.
    QString errors() const
    {
        QStringList list;
        for (const QList<QVariant>& error : *m_errors)
            list << error.value(0).toString() + " | " + error.value(1).toString();
        return list.join('\n');
    }

private slots:
    // Qt Test runs this after every test function, also after one that failed halfway, so a held
    // namespace or shortened time limits cannot leak into the next.
    void cleanup()
    {
        m_errors.reset();
        m_os.reset();
        m_space.reset();
        // Saved servers would otherwise survive into later tests, some of which require that
        // QSettings has no groups at all.
        QSettings().clear();
        NetworkSetup::setTimeLimits({});
    }

    // The first line is dropped whatever it says, as the "header" case shows. A leading asterisk
    // and surrounding blanks are removed from the rest, so a disabled service is listed like an
    // enabled one.
    void serviceListing()
    {
        QCOMPARE(NetworkSetup::servicesOfListing("An asterisk (*) denotes that a network service is disabled.\n"
                                                 "Wi-Fi\n*Thunderbolt Bridge\n  USB 10/100/1000 LAN  \n"),
                 (QStringList{"Wi-Fi", "Thunderbolt Bridge", "USB 10/100/1000 LAN"}));
        // "\r\n", a lone "\r" and "\n" all end a line, and the empty piece between "\r" and "\n"
        // must not become a service.
        QCOMPARE(NetworkSetup::servicesOfListing("header\nWi-Fi\r\nEthernet\rVPN\r\n"),
                 (QStringList{"Wi-Fi", "Ethernet", "VPN"}));
        QVERIFY(NetworkSetup::servicesOfListing("").isEmpty());
        QVERIFY(NetworkSetup::servicesOfListing("An asterisk (*) denotes that a network service is disabled.\n")
                    .isEmpty());
    }

    // The rule behind the rows: a line counts only if the whole of it, after trimming, is an
    // address. Anything else is dropped without spoiling the other lines.
    void serverListing_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("servers");
        QTest::newRow("static") << QByteArray("10.0.0.1\n10.0.0.2\n") << QStringList{"10.0.0.1", "10.0.0.2"};
        QTest::newRow("IPv6 and blanks") << QByteArray("  fd00::53 \r\n2001:db8::1\n")
                                         << QStringList{"fd00::53", "2001:db8::1"};
        QTest::newRow("DHCP") << QByteArray("There aren't any DNS Servers set on Wi-Fi.\n") << QStringList();
        // Sentences that begin with a hexadecimal letter, a digit or a colon.
        QTest::newRow("error sentence") << QByteArray("Ethernet is not a recognized network service.\n"
                                                      "** Error: The parameters were not valid.\n")
                                        << QStringList();
        QTest::newRow("words") << QByteArray("dead end\nface\nbad\n:\n.\n") << QStringList();
        // Each line starts with an address or something close to one, so a parser that takes the
        // first word, or splits at commas, would wrongly return servers here.
        QTest::newRow("address and more")
            << QByteArray("10.0.0.1 (primary)\n10.0.0.2,10.0.0.3\n1.2.3\n10.0.0.1/24\nfe80::1 x\n") << QStringList();
        QTest::newRow("scoped IPv6") << QByteArray("fe80::1%en0\n") << QStringList{"fe80::1%en0"};
        // The length is given because the text holds a zero byte, at which a plain C string would
        // end. The first line has 13 bytes and the second 12, together 25.
        QTest::newRow("scope with control characters") << QByteArray("fe80::1%en\0\x01\nfe80::2%e\tn\n", 25)
                                                       << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }

    void serverListing()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, servers);
        QCOMPARE(NetworkSetup::serversOfListing(output), servers);
    }

    void resolverFile()
    {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("nameserver 192.168.1.1\n"
                   "nameserver 0.0.0.0\n"
                   "nameserver fd00::53\n"
                   "# nameserver 10.0.0.7\n"
                   "\n"
                   "nameserver\t10.0.0.9\n"
                   "nameserver 10.0.0.8 # the router\n"
                   "search example.org\n"
                   "nameserver 192.168.1.1\n");
        // Closing writes the buffered text to disk, where ResolvConf reads it by name. The file
        // itself stays until the QTemporaryFile is destroyed.
        file.close();
        ResolvConf resolver(file.fileName());
        // Blank and comment lines count too, but the final line end does not add a tenth line.
        QCOMPARE(resolver.currentContentAsLines().size(), 9);
        LogCapture log;
        const QList<QHostAddress> expected{QHostAddress("192.168.1.1"), QHostAddress("fd00::53"),
                                           QHostAddress("192.168.1.1")};
        QCOMPARE(resolver.getCurrentDNSAddresses(), expected);
        QCOMPARE(log.matching("Warning nameserver"),
                 (QStringList{"Warning nameserver address could not be added. Line: nameserver 0.0.0.0",
                              "Warning nameserver address could not be added. Line: nameserver 10.0.0.8 # the "
                              "router"}));
        // Five is the number of lines that begin with "nameserver" and a space: the three accepted
        // addresses and the two refused ones.
        QCOMPARE(log.matching("DNS found: ").size(), 5);
        // The interface name makes no difference: the resolver file lists servers for the whole
        // system.
        QCOMPARE(resolver.getCurrentDNSAddressesForInterfaceName("utun4"), expected);

        QVERIFY(ResolvConf("/nonexistent/resolv.conf").currentContentAsLines().isEmpty());
        QVERIFY(ResolvConf("/nonexistent/resolv.conf").getCurrentDNSAddresses().isEmpty());
        // The layer reads the system's own file.
        MacOSXAbstractionImpl os;
        // Both sides read the same file, so the test holds whatever servers the machine has.
        QCOMPARE(os.getCurrentDNSAddresses(), ResolvConf("/etc/resolv.conf").getCurrentDNSAddresses());
        QCOMPARE(os.getCurrentDNSAddressesForInterfaceName("en0"), os.getCurrentDNSAddresses());
    }

    void saveSetAndRestore()
    {
        needsNamespace();
        // One service with two static servers, one without any and one disabled with an IPv6
        // server: three cases that saving and restoring must keep apart.
        services({{"Ethernet", "Enabled", "10.0.0.1,10.0.0.2"},
                  {"Wi-Fi", "Enabled", ""},
                  {"Thunderbolt Bridge", "Disabled", "fd00::53"}});
        m_os->setNameServersToUpInterfaces("beforeConnect", {"10.8.0.1"});
        QCOMPARE(saved("beforeConnect", "Ethernet").toStringList(), (QStringList{"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(saved("beforeConnect", "Wi-Fi").toStringList(), QStringList());
        // The comparison above would also pass if nothing had been saved. This check shows that
        // the missing servers were recorded as such, which restoring needs.
        QVERIFY(saved("beforeConnect", "Wi-Fi").isValid());
        QCOMPARE(saved("beforeConnect", "Thunderbolt Bridge").toStringList(), QStringList{"fd00::53"});
        // The disabled service gets the new server as well, so it is right if the service is
        // enabled later.
        QCOMPARE(servers(), (QStringList{"Ethernet=10.8.0.1", "Wi-Fi=10.8.0.1", "Thunderbolt Bridge=10.8.0.1"}));
        // Plain words, without a dash.
        QCOMPARE(runsOf("listallnetworkservices"), 2);
        // Saving and setting each list the services once and read each one's servers: 2 passes
        // times 3 services make 6 reads.
        QCOMPARE(runsOf("getdnsservers"), 6);

        m_space->clearCalls();
        m_os->restoreNameServers("beforeConnect");
        QCOMPARE(servers(), (QStringList{"Ethernet=10.0.0.1,10.0.0.2", "Wi-Fi=", "Thunderbolt Bridge=fd00::53"}));
        // Wi-Fi was saved with an empty list, which is passed to networksetup as the word "empty"
        // to clear its servers.
        QCOMPARE(changes(), (QStringList{"setdnsservers Ethernet 10.0.0.1 10.0.0.2", "setdnsservers Wi-Fi empty",
                                         "setdnsservers Thunderbolt Bridge fd00::53"}));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));

        // Restored again, everything is as saved: nothing runs.
        m_space->clearCalls();
        // Created after the first restore, so the three messages counted below, one per service,
        // come from the second one alone.
        LogCapture log;
        m_os->restoreNameServers("beforeConnect");
        QVERIFY(changes().isEmpty());
        QCOMPARE(log.matching(": config is up to date.").size(), 3);
    }

    void unchangedServicesAreLeftAlone()
    {
        needsNamespace();
        // Both services have the same two addresses, but Wi-Fi has them in reverse. Order counts
        // as a difference, so only Wi-Fi is written.
        services({{"Ethernet", "Enabled", "10.0.0.1,10.0.0.2"}, {"Wi-Fi", "Enabled", "10.0.0.2,10.0.0.1"}});
        m_os->setSystemStaticNameServers({"10.0.0.1", "10.0.0.2"});
        QCOMPARE(changes(), QStringList{"setdnsservers Wi-Fi 10.0.0.1 10.0.0.2"});
        // Nothing was saved by it.
        QVERIFY(QSettings().childGroups().isEmpty());

        m_space->clearCalls();
        m_os->setSystemStaticNameServers({});
        // Checks all calls and not just changes(): an empty server list returns before the
        // services are even listed.
        QVERIFY(m_space->calls().isEmpty());

        // Clears every service's servers without needing a saved state, unlike
        // restoreNameServers().
        m_os->restoreSystemDHCPNameServer();
        QCOMPARE(changes(), (QStringList{"setdnsservers Ethernet empty", "setdnsservers Wi-Fi empty"}));
        QCOMPARE(servers(), (QStringList{"Ethernet=", "Wi-Fi="}));
        QVERIFY(QSettings().childGroups().isEmpty());
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));
    }

    void savingWithoutServersChangesNothing()
    {
        needsNamespace();
        services({{"Ethernet", "Enabled", "10.0.0.1"}, {"Wi-Fi", "Enabled", ""}});
        // An empty server list still saves the current state under the key and then leaves out the
        // setting step.
        m_os->setNameServersToUpInterfaces("start", {});
        QCOMPARE(saved("start", "Ethernet").toStringList(), QStringList{"10.0.0.1"});
        QVERIFY(changes().isEmpty());

        // A key never saved: nothing to restore, for any service.
        LogCapture log;
        m_os->restoreNameServers("afterConnect");
        QVERIFY(changes().isEmpty());
        QCOMPARE(log.matching("no saved name servers found"),
                 (QStringList{"restore name servers of Ethernet : no saved name servers found.",
                              "restore name servers of Wi-Fi : no saved name servers found."}));
    }

    void aNewSaveReplacesTheOldOne()
    {
        needsNamespace();
        services({{"Ethernet", "Enabled", "10.0.0.1"}, {"iPhone USB", "Enabled", "10.0.0.5"}});
        // AdapterList is used directly here, so the servers are saved and none are set.
        AdapterList().saveNameServers("start");
        QVERIFY(saved("start", "iPhone USB").isValid());
        services({{"Ethernet", "Enabled", "10.0.0.3"}});
        AdapterList().saveNameServers("start");
        QCOMPARE(saved("start", "Ethernet").toStringList(), QStringList{"10.0.0.3"});
        // A save replaces the whole group of its key. If it only overwrote the services it finds,
        // the entry of the unplugged iPhone USB would remain for good.
        QVERIFY(!saved("start", "iPhone USB").isValid());
        QSettings settings;
        settings.beginGroup("saved-network-adapter-state/start");
        QCOMPARE(settings.childGroups(), QStringList{"Ethernet"});
    }

    void aServiceThatCannotBeReadKeepsItsServers()
    {
        needsNamespace();
        // networksetup lists the last service under a name it then does not
        // know: reading its servers fails.
        services({{"Ethernet", "Enabled", "10.0.0.1"}, {"Wi-Fi", "Enabled", ""}, {"Bond ", "Enabled", "10.9.9.9"}});
        LogCapture log;
        m_os->setNameServersToUpInterfaces("afterConnect", {"10.8.0.1"});
        // Read once to save and once to set.
        QCOMPARE(log.matching("NetworkSetup failed").size(), 2);
        QCOMPARE(saved("afterConnect", "Ethernet").toStringList(), QStringList{"10.0.0.1"});
        QVERIFY(saved("afterConnect", "Wi-Fi").isValid());
        // Not saved as a DHCP service: nothing is known of it.
        QVERIFY(!saved("afterConnect", "Bond").isValid());
        // Setting the VPN's servers fails for it alone, after the others.
        QCOMPARE(m_errors->size(), 1);
        QVERIFY(errors().contains("Arguments:\nSetNameServers Bond 10.8.0.1"));
        QCOMPARE(servers(), (QStringList{"Ethernet=10.8.0.1", "Wi-Fi=10.8.0.1", "Bond =10.9.9.9"}));

        m_space->clearCalls();
        m_os->restoreNameServers("afterConnect");
        // Bond has no saved entry, so restoring leaves it alone. Had the failed read been saved as
        // an empty list, this would also try "setdnsservers Bond empty".
        QCOMPARE(changes(), (QStringList{"setdnsservers Ethernet 10.0.0.1", "setdnsservers Wi-Fi empty"}));
        QCOMPARE(log.matching("restore name servers of Bond : no saved name servers found.").size(), 1);
        QCOMPARE(servers(), (QStringList{"Ethernet=10.0.0.1", "Wi-Fi=", "Bond =10.9.9.9"}));
    }

    void listingThatFails()
    {
        needsNamespace();
        services({{"Ethernet", "Enabled", "10.0.0.1"}});
        AdapterList().saveNameServers("start");
        // networksetup hangs (on the stand-in's lock, held here): the whole
        // operation ends, reported, and the earlier save stays.
        const int lock = ::open(QFile::encodeName(m_space->stateDirectory() + "/lock").constData(), O_RDWR);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
        // The first value returns as the 30 seconds in the message checked below.
        NetworkSetup::setTimeLimits({30, 1});
        LogCapture log;
        m_os->setNameServersToUpInterfaces("start", {"10.8.0.1"});
        NetworkSetup::setTimeLimits({});
        ::close(lock);
        QCOMPARE(log.matching("networksetup did not finish after 30 seconds, it will be killed").size(), 1);
        // One failure and not two: after the listing for the save fails, the operation does not go
        // on to a second listing for the setting.
        QCOMPARE(log.matching("NetworkSetup failed").size(), 1);
        QCOMPARE(errors(), QStringLiteral("NetworkSetup Failed: The program networksetup failed to finish. | Please "
                                          "check that networksetup utility is correctly installed in your system."));
        // The old entry survives only if saving clears the group after a successful listing, not
        // before.
        QCOMPARE(saved("start", "Ethernet").toStringList(), QStringList{"10.0.0.1"});
        QCOMPARE(servers(), QStringList{"Ethernet=10.0.0.1"});
    }

    void serviceStates()
    {
        needsNamespace();
        services({{"Ethernet", "Enabled", ""}, {"Thunderbolt Bridge", "Disabled", ""}, {"Wi-Fi", "Disabled", ""}});
        // With no services selected both questions are answered yes, since no service contradicts
        // either.
        QVERIFY(m_os->areSelectedInterfacesEnabled({}));
        QVERIFY(m_os->areSelectedInterfacesDisabled({}));
        QVERIFY(!m_os->areSelectedInterfacesEnabled({"Thunderbolt Bridge", "Ethernet"}));
        // The first disabled service ends the question.
        QCOMPARE(runsOf("-getnetworkserviceenabled"), 1);
        QVERIFY(m_os->areSelectedInterfacesDisabled({"Thunderbolt Bridge", "Wi-Fi"}));
        // Wi-Fi is disabled but Ethernet is not, and a single enabled service makes the answer no.
        QVERIFY(!m_os->areSelectedInterfacesDisabled({"Wi-Fi", "Ethernet"}));

        m_space->clearCalls();
        m_os->setInterfacesUp({"Thunderbolt Bridge", "Wi-Fi"});
        QCOMPARE(changes(), (QStringList{"-setnetworkserviceenabled Thunderbolt Bridge on",
                                         "-setnetworkserviceenabled Wi-Fi on"}));
        QVERIFY(m_os->areSelectedInterfacesEnabled({"Ethernet", "Thunderbolt Bridge", "Wi-Fi"}));
        QVERIFY2(m_errors->isEmpty(), qPrintable(errors()));

        // A tool that cannot run: reported twice, and the answer is yes.
        QVERIFY(TestBundle::removeHelper("Kalvix"));
        // Ethernet is in fact enabled, so the yes comes from the failed check and not from the
        // service.
        QVERIFY(m_os->areSelectedInterfacesDisabled({"Ethernet"}));
        QCOMPARE(m_errors->size(), 2);
        QCOMPARE(m_errors->at(1).at(0).toString(), QStringLiteral("Network Interfaces state can not be checked."));
        QVERIFY(m_errors->at(1).at(1).toString().isEmpty());
        // Put back because needsNamespace() skips a test when the real tool is absent from the
        // bundle.
        QVERIFY(TestBundle::installRealTool());
    }
};

HALVOREN_BUNDLED_TEST_MAIN(TestNetworkServices)
#include "tst_networkservices.moc"
