/*
 * Checks ServerSiteEntryDialog, which creates or changes a dedicated IP entry, by setting its
 * named child widgets and reading back messages, row visibility and the resulting
 * HalvorenServerSite. A small configuration directory is written once and entered in the settings
 * before each test; the dialog takes its protocols, ports and OpenConnect default from there, so
 * this must happen before a dialog is built. For a changed entry the list of used addresses goes
 * in first, then setSiteToModify takes the entry's own address out of it. Most tests never show
 * the dialog, which decides how visibility is read.
 */
#include "config/backendsettings.h"
#include "config/halvorenserversite.h"
#include "config/serversiteportfilter.h"
#include "config/serversiteprotocolfilter.h"
#include "fixtures/configbuilder.h"
#include "fixtures/shots.h"
#include "frontend/widgets/ipaddressedit.h"
#include "frontend/widgets/serversiteentrydialog.h"
#include "frontend/widgets/serversiteentrywidget.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both the name and the class must match. On a miss qFatal ends the program, so the tests can use
// the result directly; the widget still belongs to the dialog.
template <typename T>
T* field(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no field %s", name);
    }
    return found;
}

} // namespace

class TestServerSiteEntryDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // What the user sees: which message labels show and whether Ok is on.
    struct View
    {
        bool ok;
        bool alreadyUsed;
        bool noTunnel;
        bool localhost;
    };
    // Uses isHidden and not isVisible, because a child of a dialog that was never shown is not
    // visible in any case. isHidden tells whether the widget itself was hidden, so it gives the
    // right answer here without opening a window.
    static View view(ServerSiteEntryDialog& dialog)
    {
        return View{field<QPushButton>(dialog, "okButton")->isEnabled(),
                    !field<QLabel>(dialog, "serverAlreadyInUse")->isHidden(),
                    !field<QLabel>(dialog, "selecteOneTunnelType")->isHidden(),
                    !field<QLabel>(dialog, "localhostSelected")->isHidden()};
    }

private slots:
    // Runs once, before the first test. The values are chosen to be recognisable later: 8443 must
    // turn up as the OpenConnect port, and the three cipher entries supply two protocols and the
    // ports 1194, 443 and 53, deliberately not in ascending order.
    void initTestCase()
    {
        TestSupport::ConfigBuilder builder;
        builder.set("openconnect.json", R"({"default": {"port": 8443}, "serverSites": {}})")
            .set("config5.json", R"({"default": {"supportedCiphers": [
                    {"protocol": "UDP", "port": 1194, "ciphers": ["AES-256-GCM"], "auth": "SHA512"},
                    {"protocol": "TCP", "port": 443, "ciphers": ["AES-256-GCM"], "auth": "SHA512"},
                    {"protocol": "UDP", "port": 53, "ciphers": ["AES-256-GCM"], "auth": "SHA512"}]}})")
            .set("dedicated-udp.conf", "client\nproto udp\n")
            .set("dedicated-tcp.conf", "client\nproto tcp\n");
        QVERIFY(builder.writeDirectory(m_config.path()));
    }

    // Runs before each test function and data row. Clearing comes first, since it would otherwise
    // remove the directory entry that points the dialog at the test configuration.
    void init()
    {
        TestSupport::clearSettings();
        QSettings().setValue("config/configDir", m_config.path());
    }

    // Covers the state before any input: WireGuard is the one tunnel type ticked, so its port row
    // shows while the rows of the other two types stay hidden.
    void freshDialog()
    {
        ServerSiteEntryDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("ServerSiteEntryDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add new dedicated Ip"));
        QCOMPARE(field<ServerSiteEntryWidget>(dialog, "serverSiteEntryWidget")->minimumHeight(), 430);

        QVERIFY(field<QCheckBox>(dialog, "serverSitesWireGuardSupported")->isChecked());
        QCOMPARE(field<QLineEdit>(dialog, "serverSitesDedicatedWireGuardPortNumber")->text(), QStringLiteral("1443"));
        QVERIFY(!field<QLineEdit>(dialog, "serverSitesDedicatedWireGuardPortNumber")->isHidden());
        QVERIFY(!field<QCheckBox>(dialog, "serverSitesOpenVpnSupported")->isChecked());
        QVERIFY(!field<QCheckBox>(dialog, "serverSitesOpenConnectSupported")->isChecked());
        // The OpenConnect port comes from the installed configuration.
        QCOMPARE(field<QLineEdit>(dialog, "serverSitesDedicatedOpenConnectPortNumber")->text(), QStringLiteral("8443"));
        for (const char* hidden : {"serverSitesProtocolFilter", "serverSitesProtocolFilterLabel", "serverSitesPortFilter",
                                   "serverSitesPortFilterLabel", "serverSitesDedicatedOpenConnectPortNumber",
                                   "serverSitesDedicatedOpenConnectPortLabel"}) {
            // The name is passed as the message, so a failure in the loop says which widget was
            // showing.
            QVERIFY2(field<QWidget>(dialog, hidden)->isHidden(), hidden);
        }
        // The address field is the IPv4 edit with its own validator.
        auto* address = field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress");
        QVERIFY(address->text().isEmpty());
        QVERIFY(dynamic_cast<const IpAddressValidator*>(address->validator()));
        QCOMPARE(address->placeholderText(), QStringLiteral("IP Address"));
        QCOMPARE(address->accessibleName(), QStringLiteral("Enter the Dedicated IP address"));
        // An empty address keeps Ok off without bringing up any message; the user is not warned
        // before having typed something.
        const View fresh = view(dialog);
        QVERIFY(!fresh.ok && !fresh.alreadyUsed && !fresh.noTunnel && !fresh.localhost);

        // "Any" first in both filters, then the configuration's protocols and sorted ports.
        auto* protocols = field<QComboBox>(dialog, "serverSitesProtocolFilter");
        // Three cipher entries give two protocols, as UDP occurs twice and is listed once; with
        // "Any" in front that makes 3.
        QCOMPARE(protocols->count(), 3);
        QCOMPARE(protocols->itemText(0), QStringLiteral("Any"));
        QVERIFY(protocols->itemData(0).value<ServerSiteProtocolFilter>().isAny());
        auto* ports = field<QComboBox>(dialog, "serverSitesPortFilter");
        QStringList portTexts;
        for (int i = 0; i < ports->count(); ++i) {
            portTexts << ports->itemText(i);
        }
        // The order is numeric. Sorted as text, 1194 would come before 443 and 53.
        QCOMPARE(portTexts, (QStringList{"Any", "53", "443", "1194"}));

        // Countries by name, alpha-3 as data, the first one preselected.
        auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        QCOMPARE(countries->count(), CountryCode::countryCodes().size());
        QCOMPARE(countries->currentIndex(), 0);
        const QList<CountryCode*> table = CountryCode::countryCodes();
        // Compares position by position, so the box must keep the order of the country table and
        // not merely hold the same names.
        for (int i = 0; i < countries->count(); ++i) {
            QCOMPARE(countries->itemText(i), table.at(i)->getCountryName());
        }
        const int germany = countries->findText(QStringLiteral("Germany"));
        // findText answers -1 for a missing text, which would make the data and icon checks below
        // fail less clearly.
        QVERIFY(germany >= 0);
        QCOMPARE(countries->itemData(germany).toString(), QStringLiteral("DEU"));
        QVERIFY(!countries->itemIcon(germany).isNull());

        // The name takes 20 characters at most.
        auto* name = field<QLineEdit>(dialog, "serverSitesDedicatedIpComment");
        name->setFocus();
        // 26 letters are typed and the first 20, up to "t", remain.
        QTest::keyClicks(name, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        QCOMPARE(name->text(), QStringLiteral("abcdefghijklmnopqrst"));
    }

    // The first five columns are input and the last four the expected View. Ok and the messages
    // are separate: an incomplete address turns Ok off silently, a used one also shows a message,
    // and localhost shows a message but leaves Ok on.
    void validity_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("wireGuard");
        QTest::addColumn<bool>("openConnect");
        QTest::addColumn<QString>("openConnectPort");
        QTest::addColumn<bool>("openVpn");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("alreadyUsed");
        QTest::addColumn<bool>("noTunnel");
        QTest::addColumn<bool>("localhost");
        QTest::newRow("valid") << "203.0.113.7" << true << false << "8443" << false << true << false << false << false;
        QTest::newRow("incomplete") << "203.0.113" << true << false << "8443" << false << false << false << false
                                    << false;
        QTest::newRow("group above 255") << "203.0.113.256" << true << false << "8443" << false << false << false
                                         << false << false;
        // Keys the edit refuses leave nothing to accept.
        QTest::newRow("all zeros") << "0.0.0.0" << true << false << "8443" << false << false << false << false
                                   << false;
        QTest::newRow("letters") << "abc" << true << false << "8443" << false << false << false << false << false;
        QTest::newRow("used by another entry") << "198.51.100.1" << true << false << "8443" << false << false << true
                                               << false << false;
        QTest::newRow("used by a personal VPN") << "192.0.2.9" << true << false << "8443" << false << false << true
                                                << false << false;
        // At least one tunnel type is required, so a good address is not enough; the next row
        // shows that OpenVPN by itself meets the rule.
        QTest::newRow("no tunnel type") << "203.0.113.7" << false << false << "8443" << false << false << false << true
                                        << false;
        QTest::newRow("OpenVPN alone") << "203.0.113.7" << false << false << "8443" << true << true << false << false
                                       << false;
        QTest::newRow("localhost only warns") << "127.0.0.1" << true << false << "8443" << false << true << false
                                              << false << true;
        // This row and the next form a pair: an empty port blocks Ok while OpenConnect is ticked
        // and is ignored while it is not.
        QTest::newRow("empty OpenConnect port") << "203.0.113.7" << true << true << "" << false << false << false
                                                << false << false;
        QTest::newRow("empty port, OpenConnect off") << "203.0.113.7" << true << false << "" << false << true << false
                                                     << false << false;
    }
    // Applies a row to a new dialog, with the address last, and reads the outcome once. Each input
    // must therefore be taken into account whatever order the fields are filled in.
    void validity()
    {
        QFETCH(QString, address);
        QFETCH(bool, wireGuard);
        QFETCH(bool, openConnect);
        QFETCH(QString, openConnectPort);
        QFETCH(bool, openVpn);
        ServerSiteEntryDialog dialog(nullptr);
        // Two addresses, matching the two rows for used ones; to the dialog they are the same kind
        // of collision.
        dialog.setAlreadyUsedIps({"198.51.100.1", "192.0.2.9"});
        field<QCheckBox>(dialog, "serverSitesWireGuardSupported")->setChecked(wireGuard);
        field<QCheckBox>(dialog, "serverSitesOpenConnectSupported")->setChecked(openConnect);
        field<QCheckBox>(dialog, "serverSitesOpenVpnSupported")->setChecked(openVpn);
        field<QLineEdit>(dialog, "serverSitesDedicatedOpenConnectPortNumber")->setText(openConnectPort);
        auto* edit = field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress");
        edit->setFocus();
        // Typed key by key because QLineEdit applies its validator to keystrokes but not to
        // setText, and some rows depend on keys being refused.
        QTest::keyClicks(edit, address);
        const View seen = view(dialog);
        QTEST(seen.ok, "ok");
        QTEST(seen.alreadyUsed, "alreadyUsed");
        QTEST(seen.noTunnel, "noTunnel");
        QTEST(seen.localhost, "localhost");
        // The rows follow the boxes.
        QCOMPARE(!field<QWidget>(dialog, "serverSitesPortFilter")->isHidden(), openVpn);
        QCOMPARE(!field<QWidget>(dialog, "serverSitesDedicatedOpenConnectPortNumber")->isHidden(), openConnect);
        QCOMPARE(!field<QWidget>(dialog, "serverSitesDedicatedWireGuardPortNumber")->isHidden(), wireGuard);
        // The protocol row is shared by OpenVPN and OpenConnect, so it stays while either is
        // ticked. The port filter above belongs to OpenVPN alone.
        QCOMPARE(!field<QWidget>(dialog, "serverSitesProtocolFilter")->isHidden(), openVpn || openConnect);
    }

    // Compared as typed: blanks around a used address make another text.
    void alreadyUsedComparedAsTyped()
    {
        ServerSiteEntryDialog dialog(nullptr);
        dialog.setAlreadyUsedIps({"198.51.100.1"});
        auto* edit = field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress");
        // With no validator the edit cannot refuse the leading blank, so the text reaches the
        // comparison exactly as written.
        edit->setValidator(nullptr);
        edit->setText(QStringLiteral(" 198.51.100.1"));
        QVERIFY(!view(dialog).alreadyUsed);
        edit->setText(QStringLiteral("198.51.100.1"));
        QVERIFY(view(dialog).alreadyUsed);
    }

    // Fills in values that differ from the defaults, such as 4443 for 8443 and 51000 for 1443, so
    // that a getter returning a default would be noticed.
    void entryFromTheInputs()
    {
        ServerSiteEntryDialog dialog(nullptr);
        auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        // Selects by the stored three-letter code, not by the displayed country name.
        countries->setCurrentIndex(countries->findData(QStringLiteral("NLD")));
        field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral(" Office "));
        field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress")->setText(QStringLiteral("203.0.113.7"));
        field<QCheckBox>(dialog, "serverSitesOpenVpnSupported")->setChecked(true);
        auto* protocols = field<QComboBox>(dialog, "serverSitesProtocolFilter");
        protocols->setCurrentIndex(protocols->findText(QStringLiteral("TCP")));
        auto* ports = field<QComboBox>(dialog, "serverSitesPortFilter");
        ports->setCurrentIndex(ports->findText(QStringLiteral("443")));
        field<QCheckBox>(dialog, "serverSitesOpenConnectSupported")->setChecked(true);
        field<QLineEdit>(dialog, "serverSitesDedicatedOpenConnectPortNumber")->setText(QStringLiteral("4443"));
        field<QLineEdit>(dialog, "serverSitesDedicatedWireGuardPortNumber")->setText(QStringLiteral("51000"));
        field<QCheckBox>(dialog, "serverSitesSetAsDefaultCheckbox")->setChecked(true);
        // Also guards the exec below: a click on a disabled button has no effect, and the dialog
        // would not close.
        QVERIFY(field<QPushButton>(dialog, "okButton")->isEnabled());

        const HalvorenServerSite site = dialog.getNewDedicatedIpEntry();
        // The identifier is the country code and the address joined by a hyphen, so changing
        // either one gives the entry another identifier.
        QCOMPARE(site.getId(), QStringLiteral("NLD-203.0.113.7"));
        QCOMPARE(site.getCountryCode(), QStringLiteral("NLD"));
        // The name is kept as the city name, with its surrounding blanks.
        QCOMPARE(site.getCityName(), QStringLiteral(" Office "));
        QVERIFY(!site.isServerManagedServer());
        QCOMPARE(site.getDedicatedIpProtocol(), QStringLiteral("TCP"));
        QCOMPARE(site.getDedicatedIpOpenVpnPort(), 443);
        QVERIFY(site.isOpenVpnSupported() && site.isOpenConnectSupported() && site.isWireGuardSupported());
        QCOMPARE(site.getDedicatedOpenConnectPort(), 4443);
        QCOMPARE(site.getDedicatedWireGuardPort(), 51000);
        QVERIFY(dialog.setAsDefault());

        // Ok and Cancel end the dialog with 1 and 0.
        QTimer::singleShot(0, &dialog, [&dialog] { field<QPushButton>(dialog, "okButton")->click(); });
        QCOMPARE(dialog.exec(), 1);
        QTimer::singleShot(0, &dialog, [&dialog] { field<QPushButton>(dialog, "cancelButton")->click(); });
        QCOMPARE(dialog.exec(), 0);
    }

    // A changed entry keeps its address, which no longer counts as used.
    void modifyAnEntry()
    {
        // WireGuard is off with port 1443, OpenConnect is on with port 4443 and OpenVPN is on with
        // TCP and 443. The key at the end is there to show below that it is not carried over.
        const HalvorenServerSite stored = HalvorenServerSite::userCustomDedicatedServerSite(
            "NLD", "Office", "203.0.113.7", QDir(m_config.path()), ServerSiteProtocolFilter("TCP"),
            ServerSitePortFilter(443), false, 1443, true, 4443, true, QByteArray("key"));
        BackendSettings settings;
        // Must be stored before setSiteToModify, which ticks the default box when the entry is the
        // current default.
        settings.setDefaultServerSiteConnectionParameters(stored.getId());

        ServerSiteEntryDialog dialog(nullptr);
        dialog.setAlreadyUsedIps({"198.51.100.1", "203.0.113.7", "203.0.113.7"});
        dialog.setSiteToModify(stored, settings);
        auto* address = field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress");
        QCOMPARE(address->text(), QStringLiteral("203.0.113.7"));
        QVERIFY(!address->isEnabled());
        // Only its own occurrence leaves the list; a second one still collides.
        QVERIFY(view(dialog).alreadyUsed);
        ServerSiteEntryDialog once(nullptr);
        once.setAlreadyUsedIps({"198.51.100.1", "203.0.113.7"});
        once.setSiteToModify(stored, settings);
        QVERIFY(!view(once).alreadyUsed);
        QVERIFY(view(once).ok);

        QCOMPARE(field<QComboBox>(once, "serverSitesDedicatedIpCountryCode")->currentData().toString(),
                 QStringLiteral("NLD"));
        QCOMPARE(field<QLineEdit>(once, "serverSitesDedicatedIpComment")->text(), QStringLiteral("Office"));
        QCOMPARE(field<QComboBox>(once, "serverSitesProtocolFilter")->currentText(), QStringLiteral("TCP"));
        QCOMPARE(field<QComboBox>(once, "serverSitesPortFilter")->currentText(), QStringLiteral("443"));
        QVERIFY(!field<QCheckBox>(once, "serverSitesWireGuardSupported")->isChecked());
        // Loading the entry also has to update the rows: the unticked WireGuard box hides its
        // port, and the ticked OpenVPN box reveals the filters.
        QVERIFY(field<QWidget>(once, "serverSitesDedicatedWireGuardPortNumber")->isHidden());
        QVERIFY(!field<QWidget>(once, "serverSitesPortFilter")->isHidden());
        QCOMPARE(field<QLineEdit>(once, "serverSitesDedicatedOpenConnectPortNumber")->text(), QStringLiteral("4443"));
        QVERIFY(once.setAsDefault());

        // The rebuilt entry carries no private key.
        const HalvorenServerSite rebuilt = once.getNewDedicatedIpEntry();
        // Country and address are unchanged, so the rebuilt entry has the same identifier as the
        // stored one and can still be matched to it.
        QCOMPARE(rebuilt.getId(), stored.getId());
        QVERIFY(!rebuilt.hasDedicatedWireGuardPrivateKey());

        // An unknown country leaves the first one; another default leaves the box unticked.
        settings.setDefaultServerSiteConnectionParameters(QStringLiteral("DEU-198.51.100.1"));
        const HalvorenServerSite unknown = HalvorenServerSite::userCustomDedicatedServerSite(
            "ZZZ", "x", "203.0.113.8", QDir(), ServerSiteProtocolFilter(), ServerSitePortFilter(), true, 1443, false,
            0, false, QByteArray());
        ServerSiteEntryDialog other(nullptr);
        // "ZZZ" is not among the country codes, so there is nothing to select and the preselected
        // first country stays.
        other.setSiteToModify(unknown, settings);
        QCOMPARE(field<QComboBox>(other, "serverSitesDedicatedIpCountryCode")->currentIndex(), 0);
        QVERIFY(!other.setAsDefault());
    }

    void themes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("shot");
        QTest::newRow("classic") << 1 << ":/resources/ServerSiteEntryDialog.qss" << "serversiteentrydialog-classic";
        QTest::newRow("modern") << 2 << ":/resources/ModernDialogs.qss" << "serversiteentrydialog-modern";
    }
    void themes()
    {
        QFETCH(int, theme);
        QFETCH(QString, sheet);
        QFETCH(QString, shot);
        // Comes before the dialog is built, since the sheet is compared without any further theme
        // change.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        ServerSiteEntryDialog dialog(nullptr);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(dialog.styleSheet(), QString::fromLatin1(file.readAll()));
        field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral("Office"));
        // The localhost address brings up its warning and the OpenVPN box its filter rows, so the
        // picture includes parts a fresh dialog hides.
        field<IpAddressEdit>(dialog, "serverSitesDedicatedIpAddress")->setText(QStringLiteral("127.0.0.1"));
        field<QCheckBox>(dialog, "serverSitesOpenVpnSupported")->setChecked(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        // A point near the corner shows the plain background, proving that the sheet takes effect
        // when painted.
        QCOMPARE(image.pixelColor(2, 2), QColor(theme == 1 ? "#22262f" : "#0c0e27"));
        Shots::save(&dialog, shot);
    }
};

// The moc output follows because the test class with Q_OBJECT is defined in this source file.
HALVOREN_TEST_MAIN(TestServerSiteEntryDialog)

#include "tst_serversiteentrydialog.moc"
