/*
 * Puts the VPN settings page together from plain widgets, hands them to a VpnSettingsController
 * and checks what it fills in, colours red and stores. VpnPage does the joining: its constructor
 * calls setup() and then connects the edit signals, while load() and save() run the controller
 * against BackendSettings and a recording back end. The stored settings, the stealth proxy list
 * and the size of the custom MTU preference outlive a page, so init() resets them before each
 * test. Proxies must be published before a VpnPage is built, because setup() fills their box, and
 * settings must be stored before load().
 */
#include "config/backendsettings.h"
#include "fixtures/shots.h"
#include "frontend/controllers/vpnsettingscontroller.h"
#include "frontend/widgets/ipaddressedit.h"
#include "messaging/recorders.h"
#include "model/guisettings.h"
#include "model/mtupreference.h"
#include "model/stealthproxyinfolistholder.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Compared letter for letter with the style sheets the controller sets, so the spaces around the
// colon count.
const QString BLACK = QStringLiteral("color : black");
const QString RED = QStringLiteral("color : red");

// The VPN page as the settings form lays it out, with the settings
// widget's joins of its signals to the controller.
struct VpnPage
{
    // Declared first and so destroyed last. It owns the widgets through its layouts, and they are
    // deleted only after the controller that was given pointers to them is gone.
    QWidget page;
    QLabel* tlsMinimumVersionLabel = new QLabel(QStringLiteral("Minimum TLS version:"));
    QComboBox* tlsMinimumVersionComboBox = new QComboBox;
    // Given no items here, like the stunnel box; roundTrip() finds both filled after load().
    QComboBox* mtuComboBox = new QComboBox;
    QLineEdit* mtuLineEdit = new QLineEdit;
    QComboBox* windowsDriverOptionComboBox = new QComboBox;
    QLabel* windowsDriverOption = new QLabel(QStringLiteral("Select OpenVPN driver:"));
    QComboBox* stunnelVersionComboBox = new QComboBox;
    QRadioButton* proxySettingsDirect = new QRadioButton(QStringLiteral("Direct connection (no proxy)"));
    QRadioButton* proxySettingsStealth = new QRadioButton(QStringLiteral("Stealth Proxy"));
    QComboBox* stealthProxyServer = new QComboBox;
    QRadioButton* proxySettingsCustom = new QRadioButton(QStringLiteral("Specify custom proxy server"));
    QComboBox* proxyProtocol = new QComboBox;
    IpAddressEdit* proxyAddress = new IpAddressEdit;
    QLineEdit* proxyPort = new QLineEdit(QStringLiteral("65535"));
    QLabel* proxyAddressCheck = new QLabel(QStringLiteral("Warning: the inserted address is not valid."));
    QGroupBox* wireGuardGroupBox = new QGroupBox(QStringLiteral("WireGuard"));
    QLineEdit* wireGuardMtuLineEdit = new QLineEdit;
    VpnSettingsController controller;
    // Takes the place of the back end in save() and notes the name of each operation, so tests can
    // check what was asked for and how often.
    RecordingBackend backend;

    VpnPage()
    {
        // Newest first, while the stored values run the other way: roundTrip() expects 0 to select
        // 1.0 and 2 to select 1.3. The index is therefore not the stored value.
        tlsMinimumVersionComboBox->addItems({"1.3", "1.2", "1.0"});
        // Here the index is the stored driver value, so the order matters.
        windowsDriverOptionComboBox->addItems({"Tap", "WinTun"});
        // Hidden on purpose, so that finding it visible afterwards shows that setup() revealed it.
        wireGuardGroupBox->hide();

        // The widgets have no parent until their group box is added to this column, and only then
        // does the page own them.
        auto* column = new QVBoxLayout(&page);
        auto* openVpn = new QGroupBox(QStringLiteral("OpenVPN"));
        auto* grid = new QGridLayout(openVpn);
        grid->addWidget(tlsMinimumVersionLabel, 0, 0);
        grid->addWidget(tlsMinimumVersionComboBox, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("MTU (Maximum Transmission Unit)")), 1, 0);
        grid->addWidget(mtuComboBox, 1, 1);
        grid->addWidget(mtuLineEdit, 1, 2);
        grid->addWidget(windowsDriverOption, 2, 0);
        grid->addWidget(windowsDriverOptionComboBox, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("STunnel version:")), 3, 0);
        grid->addWidget(stunnelVersionComboBox, 3, 1);
        column->addWidget(openVpn);

        auto* proxy = new QGroupBox(QStringLiteral("OpenVPN Proxy"));
        auto* proxyGrid = new QGridLayout(proxy);
        proxyGrid->addWidget(proxySettingsDirect, 0, 0, 1, 3);
        proxyGrid->addWidget(proxySettingsStealth, 1, 0);
        proxyGrid->addWidget(new QLabel(QStringLiteral("Server")), 1, 1);
        proxyGrid->addWidget(stealthProxyServer, 1, 2);
        proxyGrid->addWidget(proxySettingsCustom, 2, 0, 1, 3);
        proxyGrid->addWidget(new QLabel(QStringLiteral("Type:")), 3, 1);
        proxyGrid->addWidget(proxyProtocol, 3, 2);
        proxyGrid->addWidget(new QLabel(QStringLiteral("Address:")), 4, 1);
        proxyGrid->addWidget(proxyAddress, 4, 2);
        proxyGrid->addWidget(new QLabel(QStringLiteral("Port:")), 5, 1);
        proxyGrid->addWidget(proxyPort, 5, 2);
        proxyGrid->addWidget(proxyAddressCheck, 6, 0, 1, 3);
        column->addWidget(proxy);

        auto* wireGuardGrid = new QGridLayout(wireGuardGroupBox);
        wireGuardGrid->addWidget(new QLabel(QStringLiteral("MTU Size (0 for Default):")), 0, 0);
        wireGuardGrid->addWidget(wireGuardMtuLineEdit, 0, 1);
        column->addWidget(wireGuardGroupBox);

        // Neighbours of the same type, such as the TLS and MTU boxes or the radio buttons, can be
        // swapped here without a compile error. It runs before the connections below, so changes
        // made while filling the widgets do not reach the handlers.
        controller.setup(&page, tlsMinimumVersionLabel, tlsMinimumVersionComboBox, mtuComboBox, mtuLineEdit,
                         windowsDriverOptionComboBox, windowsDriverOption, stunnelVersionComboBox, proxySettingsDirect,
                         proxySettingsStealth, stealthProxyServer, proxySettingsCustom, proxyProtocol, proxyAddress,
                         proxyPort, proxyAddressCheck, wireGuardGroupBox, wireGuardMtuLineEdit);
        // The lambdas hold this pointer, so a VpnPage has to stay where it was built. Without
        // these connections no field would be coloured and no warning shown.
        QObject::connect(proxyAddress, &QLineEdit::textChanged,
                         [this](const QString& text) { controller.onProxyAddressTextChanged(text); });
        QObject::connect(proxyPort, &QLineEdit::textChanged, [this] { controller.onProxyPortTextChanged(); });
        QObject::connect(mtuComboBox, &QComboBox::currentIndexChanged,
                         [this](int index) { controller.onMtuComboBoxCurrentIndexChanged(index); });
        QObject::connect(mtuLineEdit, &QLineEdit::textChanged, [this] { controller.onMtuLineEditTextChanged(); });
        QObject::connect(wireGuardMtuLineEdit, &QLineEdit::textChanged,
                         [this] { controller.onWireGuardMtuLineEditTextChanged(); });
    }

    // Uses a settings object of its own, gone when the call ends, so a test must store its values
    // before calling this.
    void load()
    {
        BackendSettings settings;
        controller.loadSettings(settings);
    }
    void save()
    {
        // Tests read the outcome through another BackendSettings, not through this one.
        BackendSettings settings;
        controller.saveSettings(settings, &backend);
    }
};

// The holder is shared by the whole process, so the list stays in force for later tests until
// init() publishes the two proxies again.
void publishProxies(const QList<StealthProxyInfo>& proxies)
{
    StealthProxyInfoListHolder::getStealthProxyInfoListHolder()->updateStealthProxyInfoList(
        StealthProxyInfoList(proxies));
}

// Country code and city together make the stored id, such as NL-Amsterdam. The box shows the
// country's name instead.
const QList<StealthProxyInfo> TWO_PROXIES{StealthProxyInfo("NL", "Amsterdam"), StealthProxyInfo("US", "Dallas")};

// Gives the texts in item order, so a comparison checks the order too. An empty box gives an empty
// list.
QStringList texts(const QComboBox* box)
{
    QStringList result;
    for (int i = 0; i < box->count(); ++i)
        result.append(box->itemText(i));
    return result;
}

} // namespace

class TestVpnSettingsController : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::clearSettings();
        publishProxies(TWO_PROXIES);
        // The custom preference is a single shared object, so a size set by one test would
        // otherwise show up in the next.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU);
    }

    void setup()
    {
        // Building the page is the whole action here. Nothing is loaded, so what follows is the
        // work of setup() alone.
        VpnPage page;
        QCOMPARE(page.tlsMinimumVersionLabel->toolTip(),
                 QStringLiteral("All Halvoren servers support TLS 1.2, so choosing TLS 1.0 is not recommended."));
        QVERIFY(page.tlsMinimumVersionComboBox->toolTip().isEmpty());
        // isHidden() and not isVisible(): the page itself is never shown, so isVisible() would be
        // false for each widget.
        QVERIFY(page.windowsDriverOptionComboBox->isHidden());
        QVERIFY(page.windowsDriverOption->isHidden());
        QVERIFY(!page.wireGuardGroupBox->isHidden());
        QCOMPARE(texts(page.proxyProtocol), (QStringList{"HTTP", "Socks5"}));
        // The item data has to equal the protocol value, since loading and saving go by data or
        // index.
        QCOMPARE(page.proxyProtocol->itemData(0).toInt(), 0);
        QCOMPARE(page.proxyProtocol->itemData(1).toInt(), 1);
        // Minus one twice stands for a missing validator or one of another type, so the comparison
        // fails with readable numbers instead of crashing on a null pointer.
        const auto range = [](QLineEdit* edit) {
            auto* validator = qobject_cast<const QIntValidator*>(edit->validator());
            return validator ? QPair<int, int>(validator->bottom(), validator->top()) : QPair<int, int>(-1, -1);
        };
        QCOMPARE(range(page.proxyPort), (QPair<int, int>(1, 65535)));
        QCOMPARE(range(page.mtuLineEdit), (QPair<int, int>(1300, 48000)));
        // Unlike the OpenVPN field, this one admits 0, which the label on the page gives as the
        // default.
        QCOMPARE(range(page.wireGuardMtuLineEdit), (QPair<int, int>(0, 65535)));
        // With the page as its parent, the validator is deleted along with it.
        QCOMPARE(page.proxyPort->validator()->parent(), &page.page);
        QCOMPARE(texts(page.stealthProxyServer), (QStringList{"Netherlands - Amsterdam", "United States - Dallas"}));
        // The data carries the id that gets stored, not the shown text, which names the country in
        // full.
        QCOMPARE(page.stealthProxyServer->itemData(1).toString(), QStringLiteral("US-Dallas"));
        QVERIFY(!page.stealthProxyServer->itemIcon(0).isNull());
    }

    void stealthBoxNeedsAChoice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("none") << 0 << false;
        // A single proxy leaves nothing to choose, so the box is disabled although it has an item.
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
    }
    void stealthBoxNeedsAChoice()
    {
        QFETCH(int, count);
        QFETCH(bool, enabled);
        // Takes the first count proxies; zero gives an empty list. It has to happen before the
        // page is built.
        publishProxies(TWO_PROXIES.mid(0, count));
        VpnPage page;
        QCOMPARE(page.stealthProxyServer->count(), count);
        QCOMPARE(page.stealthProxyServer->isEnabled(), enabled);
        page.load();
        page.proxySettingsStealth->setChecked(true);
        page.save();
        QCOMPARE(BackendSettings().getProxySettings(), ServerSiteProperties::PROXY_STEALTH);
        // A disabled box still has a current item, so a lone proxy is saved all the same. With no
        // proxy the stored id is empty.
        QCOMPARE(BackendSettings().getStealthProxyId(), count ? QStringLiteral("NL-Amsterdam") : QString());
    }

    void roundTrip_data()
    {
        // Enum values are kept as plain ints so that they fit a data column; they are cast back
        // when stored and compared as ints again.
        QTest::addColumn<int>("tls");
        QTest::addColumn<QString>("tlsText");
        QTest::addColumn<int>("mtu");
        QTest::addColumn<int>("driver");
        QTest::addColumn<int>("stunnel");
        QTest::addColumn<int>("proxy");
        QTest::addColumn<QString>("stealthId");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("wireGuardMtu");
        // The mtu column is an index into ALLMTUPREFERENCES() and is expected as the index in the
        // box too. 0 is Default and 4 is Custom.
        QTest::newRow("TLS 1.0, default MTU, direct") << 0 << "1.0" << 0 << 0 << 0 << 0 << "US-Dallas" << 0 << 0;
        QTest::newRow("TLS 1.2, low MTU, stealth") << 1 << "1.2" << 1 << 1 << 1 << 1 << "US-Dallas" << 1 << 1420;
        // Also takes the WireGuard size to the top of its range.
        QTest::newRow("TLS 1.3, high MTU, custom HTTP") << 2 << "1.3" << 3 << 0 << 1 << 2 << "NL-Amsterdam" << 0
                                                        << 65535;
        QTest::newRow("custom MTU, custom Socks5") << 2 << "1.3" << 4 << 1 << 0 << 2 << "NL-Amsterdam" << 1 << 1280;
    }
    void roundTrip()
    {
        QFETCH(int, tls);
        QFETCH(QString, tlsText);
        QFETCH(int, mtu);
        QFETCH(int, driver);
        QFETCH(int, stunnel);
        QFETCH(int, proxy);
        QFETCH(QString, stealthId);
        QFETCH(int, protocol);
        QFETCH(int, wireGuardMtu);
        MtuPreference* choice = MtuPreference::ALLMTUPREFERENCES().at(mtu);
        // Takes effect only in the last row, where the choice is the custom preference. The fixed
        // ones keep their sizes: mtuChoice() still finds Low at 1300.
        choice->setMtuIfCustom(2000);
        {
            // Lives in its own block, so it is gone before the page loads.
            BackendSettings settings;
            settings.setTlsMinimumVersion(BackendSettings::TlsMinimumVersion(tls));
            settings.setMtuPreference(*choice);
            settings.setOpenVpnDriver(BackendSettings::OpenVPNDriver(driver));
            settings.setSTunnelVersion(BackendSettings::STunnelVersion(stunnel));
            settings.setProxySettings(ServerSiteProperties::ProxyType(proxy));
            settings.setStealthProxyId(stealthId);
            settings.setProxyProtocol(BackendSettings::ProxyProtocol(protocol));
            settings.setProxyAddress("192.0.2.80");
            settings.setProxyPort("3128");
            settings.setWireGuardMTUSize(wireGuardMtu);
        }
        // Sets the shared object back after the 2000 was stored, so the custom size in memory no
        // longer matches the one put into the settings.
        MtuPreference::CUSTOM_MTUPREFERENCE()->setMtuIfCustom(MtuPreference::MEDIUM_MTU);
        VpnPage page;
        page.load();
        QCOMPARE(page.tlsMinimumVersionComboBox->currentText(), tlsText);
        QCOMPARE(texts(page.mtuComboBox), (QStringList{"Default", "Low", "Medium", "High", "Custom"}));
        QCOMPARE(page.mtuComboBox->currentIndex(), mtu);
        QCOMPARE(page.mtuLineEdit->text(), QString::number(choice->getMtu()));
        // Only the custom size can be edited; the field just displays the others.
        QCOMPARE(page.mtuLineEdit->isEnabled(), choice->isCustomMtu());
        // Loading goes through setText() and so through the colouring handlers, and a size that
        // was loaded must not come out red, not even the 0 of Default.
        QCOMPARE(page.mtuLineEdit->styleSheet(), BLACK);
        QCOMPARE(page.windowsDriverOptionComboBox->currentIndex(), driver);
        QCOMPARE(texts(page.stunnelVersionComboBox), (QStringList{"5.42", "5.57"}));
        QCOMPARE(page.stunnelVersionComboBox->currentIndex(), stunnel);
        // All three buttons are compared at once, so a second checked button fails too. The inner
        // parentheses keep the commas away from the macro.
        QCOMPARE((QList<bool>{page.proxySettingsDirect->isChecked(), page.proxySettingsStealth->isChecked(),
                              page.proxySettingsCustom->isChecked()}),
                 (QList<bool>{proxy == 0, proxy == 1, proxy == 2}));
        QCOMPARE(page.stealthProxyServer->currentData().toString(), stealthId);
        QCOMPARE(page.proxyProtocol->currentIndex(), protocol);
        QCOMPARE(page.proxyAddress->text(), QStringLiteral("192.0.2.80"));
        QCOMPARE(page.proxyPort->text(), QStringLiteral("3128"));
        QCOMPARE(page.proxyPort->styleSheet(), BLACK);
        QVERIFY(page.proxyAddressCheck->isHidden());
        QCOMPARE(page.wireGuardMtuLineEdit->text(), QString::number(wireGuardMtu));

        // Empties the store, so that whatever is read back below was written by save() from the
        // page and is not left from the values stored above.
        TestSupport::clearSettings();
        page.save();
        BackendSettings settings;
        QCOMPARE(int(settings.getTlsMinimumVersion()), tls);
        // Compares the preferences themselves, not the pointers to them.
        QCOMPARE(*settings.getMtuPreference(), *choice);
        QCOMPARE(int(settings.getOpenVpnDriver()), driver);
        QCOMPARE(int(settings.getSTunnelVersion()), stunnel);
        QCOMPARE(int(settings.getProxySettings()), proxy);
        QCOMPARE(settings.getWireGuardMTUSize(), wireGuardMtu);
        // The stealth id is required only when the stealth proxy is selected, and the address,
        // port and type only for a custom one. For other rows the test leaves open what is stored.
        if (proxy == 1)
            QCOMPARE(settings.getStealthProxyId(), stealthId);
        if (proxy == 2) {
            QCOMPARE(int(settings.getProxyProtocol()), protocol);
            QCOMPARE(settings.getProxyAddress(), QStringLiteral("192.0.2.80"));
            QCOMPARE(settings.getProxyPort(), QStringLiteral("3128"));
        }
        // One save asks the back end for this one thing and no more, whichever driver is selected.
        QCOMPARE(page.backend.operations(), QStringList{"changeTapTunDriver"});
    }

    // Saving always tells the back end about the driver, and stores what
    // the page shows even when nothing was touched.
    void everySaveChangesTheDriver()
    {
        VpnPage page;
        page.load();
        page.save();
        page.save();
        QCOMPARE(page.backend.operations(), (QStringList{"changeTapTunDriver", "changeTapTunDriver"}));
    }

    void mtuChoice()
    {
        VpnPage page;
        page.load();
        QCOMPARE(page.mtuComboBox->currentText(), QStringLiteral("Default"));
        QCOMPARE(page.mtuLineEdit->text(), QStringLiteral("0"));
        QVERIFY(!page.mtuLineEdit->isEnabled());
        // Custom starts at the medium size because init() put it there.
        page.mtuComboBox->setCurrentIndex(4);
        QCOMPARE(page.mtuLineEdit->text(), QString::number(MtuPreference::MEDIUM_MTU));
        QVERIFY(page.mtuLineEdit->isEnabled());
        page.mtuComboBox->setCurrentIndex(1);
        QCOMPARE(page.mtuLineEdit->text(), QStringLiteral("1300"));
        QVERIFY(!page.mtuLineEdit->isEnabled());

        // A custom size out of range is red and not taken.
        page.mtuComboBox->setCurrentIndex(4);
        // setText() is not held back by a validator, which limits only what is typed. That is how
        // 1200, below the lower limit of 1300, gets into the field and the red style can be seen.
        page.mtuLineEdit->setText("1200");
        QCOMPARE(page.mtuLineEdit->styleSheet(), RED);
        page.save();
        // The choice of Custom is stored even though its size is refused. The pointers are
        // compared here, as the preference is expected to be the shared object.
        QCOMPARE(BackendSettings().getMtuPreference(), MtuPreference::CUSTOM_MTUPREFERENCE());
        // The refused 1200 leaves the previous size in force.
        QCOMPARE(BackendSettings().getMtuPreference()->getMtu(), MtuPreference::MEDIUM_MTU);
        // Back within 1300 to 48000, so the colour clears and the next save takes the number.
        page.mtuLineEdit->setText("1400");
        QCOMPARE(page.mtuLineEdit->styleSheet(), BLACK);
        page.save();
        QCOMPARE(BackendSettings().getMtuPreference()->getMtu(), 1400);
    }

    void wireGuardMtu_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("stored");
        QTest::newRow("zero") << "0" << BLACK << 0;
        QTest::newRow("in range") << "1420" << BLACK << 1420;
        QTest::newRow("top") << "65535" << BLACK << 65535;
        // An empty field is not read as 0: it turns red and the stored 1380 stays.
        QTest::newRow("empty") << "" << RED << 1380;
        // One above the top of the range.
        QTest::newRow("too large") << "65536" << RED << 1380;
    }
    void wireGuardMtu()
    {
        QFETCH(QString, typed);
        QFETCH(QString, style);
        QFETCH(int, stored);
        // A value none of the rows types, so the stored number tells whether the typed one was
        // taken or refused.
        BackendSettings().setWireGuardMTUSize(1380);
        VpnPage page;
        page.load();
        page.wireGuardMtuLineEdit->setText(typed);
        QCOMPARE(page.wireGuardMtuLineEdit->styleSheet(), style);
        page.save();
        QCOMPARE(BackendSettings().getWireGuardMTUSize(), stored);
    }

    // The port is coloured but stored as typed; the address warns.
    void customProxyFields_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("portStyle");
        QTest::newRow("valid") << "192.0.2.80" << false << "8080" << BLACK;
        // An empty address is not warned about, unlike an incomplete one. Port 0 lies just below
        // the permitted 1.
        QTest::newRow("empty address, port 0") << "" << false << "0" << RED;
        QTest::newRow("three groups, empty port") << "192.0.2" << true << "" << RED;
        // Four groups are not enough: 256 does not fit in one. The port is at its upper limit and
        // stays black.
        QTest::newRow("a group above 255") << "192.0.2.256" << true << "65535" << BLACK;
        // Spaces count as empty for the warning, but they are stored as they are.
        QTest::newRow("spaces only") << "   " << false << "1" << BLACK;
    }
    void customProxyFields()
    {
        QFETCH(QString, address);
        QFETCH(bool, warning);
        QFETCH(QString, port);
        QFETCH(QString, portStyle);
        VpnPage page;
        page.load();
        page.proxySettingsCustom->setChecked(true);
        page.proxyProtocol->setCurrentIndex(1);
        // A different address first, so that the next call changes the text in each row. QLineEdit
        // emits textChanged only on a change, and without it the empty address might not reach the
        // handler.
        page.proxyAddress->setText("192.0.2.1");
        page.proxyAddress->setText(address);
        page.proxyPort->setText(port);
        QCOMPARE(!page.proxyAddressCheck->isHidden(), warning);
        QCOMPARE(page.proxyPort->styleSheet(), portStyle);
        page.save();
        BackendSettings settings;
        QCOMPARE(settings.getProxySettings(), ServerSiteProperties::PROXY_CUSTOM);
        QCOMPARE(settings.getProxyProtocol(), BackendSettings::SOCKS5);
        // Neither the warning nor the red port holds the value back, so 192.0.2 and an empty port
        // are stored too.
        QCOMPARE(settings.getProxyAddress(), address);
        QCOMPARE(settings.getProxyPort(), port);
    }

    // A stored stealth proxy or proxy type that no item carries selects
    // the first item.
    void unknownStoredValues()
    {
        // No published proxy has this id, as happens when a server has gone from the list.
        BackendSettings().setStealthProxyId("XX-Nowhere");
        VpnPage page;
        page.load();
        QCOMPARE(page.stealthProxyServer->currentIndex(), 0);
        // Selects the kind of proxy for which the id is saved. The save then replaces the unknown
        // id with that of the first item.
        page.proxySettingsStealth->setChecked(true);
        page.save();
        QCOMPARE(BackendSettings().getStealthProxyId(), QStringLiteral("NL-Amsterdam"));
    }

    void setCurrentItemByDataOrFirstEntry()
    {
        QComboBox box;
        // An empty box has no first item to fall back on, so the index stays at -1.
        VpnSettingsController::setCurrentItemByDataOrFirstEntry(&box, 1);
        QCOMPARE(box.currentIndex(), -1);
        box.addItem("a", 5);
        box.addItem("b", 6);
        // The same data as the item before it: the search below must stop at the first match,
        // index 1.
        box.addItem("c", 6);
        VpnSettingsController::setCurrentItemByDataOrFirstEntry(&box, 6);
        QCOMPARE(box.currentIndex(), 1);
        // No item has 9, so the selection moves from index 1 to the first item instead of staying
        // put.
        VpnSettingsController::setCurrentItemByDataOrFirstEntry(&box, 9);
        QCOMPARE(box.currentIndex(), 0);
    }

    // The page as a user sees it, for `make shots`.
    void shots_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << 1;
        QTest::newRow("modern") << 2;
    }
    void shots()
    {
        QFETCH(int, theme);
        // QSKIP leaves the function, so an ordinary run neither opens a window nor changes the
        // settings below.
        if (!Shots::enabled())
            QSKIP("pictures only for make shots");
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        {
            // Custom for both, so that the fields filled in below belong to the selected choices
            // in the picture. Stored before the page loads.
            BackendSettings settings;
            settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
            settings.setMtuPreference(*MtuPreference::CUSTOM_MTUPREFERENCE());
        }
        VpnPage page;
        QFile sheet(theme == 1 ? ":/resources/SettingsWidget.qss" : ":/resources/ModernSettings.qss");
        // Standing in for the settings widget, whose sheet it takes.
        page.page.setObjectName(QStringLiteral("SettingsWidget"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        page.page.setStyleSheet(QString::fromLatin1(sheet.readAll()));
        page.load();
        // These three bring out the error looks: 1200 is below the MTU range, the address lacks a
        // group and port 0 is not permitted. They come after load(), which would overwrite them.
        page.mtuLineEdit->setText("1200");
        page.proxyAddress->setText("192.0.2");
        page.proxyPort->setText("0");
        // Measured only now, because the warning has become visible and takes up height of its
        // own.
        page.page.resize(560, page.page.sizeHint().height());
        page.page.show();
        // The picture is taken only once the window system has really shown the page; before that
        // it might not be painted.
        QVERIFY(QTest::qWaitForWindowExposed(&page.page));
        Shots::save(&page.page, theme == 1 ? "vpnpage-classic" : "vpnpage-modern");
    }
};

// As this class also sits in a source file, its moc output has to follow it here.
HALVOREN_TEST_MAIN(TestVpnSettingsController)
#include "tst_vpnsettingscontroller.moc"
