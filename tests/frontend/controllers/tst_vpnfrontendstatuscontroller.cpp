/*
 * Feeds connection states to a status controller and compares what the status model then shows
 * with literal texts, colours and flags, without a window or a tunnel. A test builds a fresh
 * QmlGuiStatusModel, takes the controller from it, in many cases calls initialize() with
 * connection parameters, and then passes a ConnectedState or a ByteCount through the update slots.
 * Clicks go the other way, from the model to the controller and on into GuiSettings. Those stored
 * settings are the state the tests share, so init() forgets pins and favourites before each run. A
 * slot ending in _data supplies the rows for the slot of the same name.
 */
#include "support/testsupport.h"

#include "engines/openvpn/bytecount.h"
#include "fixtures/connectionsites.h"
#include "frontend/controllers/vpnfrontendstatuscontroller.h"
#include "frontend/qml/qmlguistatusmodel.h"
#include "messaging/connectedstate.h"
#include "model/connectvia.h"
#include "model/guisettings.h"
#include "model/openconnectconnectionparameters.h"
#include "model/openvpnconnectionparameters.h"
#include "model/wireguardconnectionparameters.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using Params = QSharedPointer<ConnectionParameters>;
using Detection = ConnectedState::PublicIpDetectionState;
using Mode = ConnectionParameterInterface::SecureTunnelMode;


namespace {

// Handed to each model; the verified row of publicIp_data() expects it back as the link target.
const QString PAGE = QStringLiteral("https://www.halvoren.example/whats-my-ip.php");
// Serves both to look up the site and as the key under which GuiSettings keeps its pin and
// favourite.
const QString DALLAS = QStringLiteral("USA-Dallas");
// The default remote address of connected(). A detected public address equal to it is what makes
// the public IP read as verified.
const QString REMOTE = QStringLiteral("198.51.100.4");

// The port goes in twice, as the single port and as a one-element port list, so the two cannot
// disagree. The defaults describe plain UDP on 1194 with no secure tunnel, and each call makes a
// new object owned by the returned pointer.
Params openVpn(const HalvorenServerSite& site = ConnectionSites::site(DALLAS), int port = 1194,
               const ConnectVia& via = *ConnectVia::UDP(), Mode mode = ConnectionParameterInterface::SECURETUNNEL_NONE)
{
    return Params(new OpenVpnConnectionParameters(site, via, "AES-256-GCM", port, {port}, "SHA512", mode, 8388, 8080,
                                                  true));
}

ConnectedState connected(const QString& state = QStringLiteral("CONNECTED"), const QString& remote = REMOTE,
                         const QString& local = QStringLiteral("10.14.0.6"))
{
    return ConnectedState(openVpn(), false)
        .withState(state, QStringLiteral("cause"), local, remote, QStringLiteral("10.14.0.1"));
}

// The remote-IP row as shown.
struct RemoteRow
{
    QString label;
    QString value;
    QString toolTip;
    // Separate from pinEnabled because the two can differ: the dedicated row expects a hidden pin
    // that is still enabled.
    bool pinShown;
    bool pinEnabled;
    bool pinChecked;
    QString pinToolTip;
};

// The values must stay in the order of the struct's fields. Swapping two strings or two flags
// would still compile and only mix up the comparison.
RemoteRow remoteRow(const QmlGuiStatusModel& model)
{
    return {model.getRemoteIpLabel(),      model.getRemoteIpText(),         model.getToolTipRemoteIp(),
            model.isShowPinServer(),       model.isEnablePinServerIp(),     model.isCheckedPinServerIP(),
            model.getToolTipPinServerIp()};
}

// QCOMPARE needs this for a type of our own. A field added to RemoteRow has to be added here too,
// or a difference in it goes unnoticed.
bool operator==(const RemoteRow& a, const RemoteRow& b)
{
    return a.label == b.label && a.value == b.value && a.toolTip == b.toolTip && a.pinShown == b.pinShown
        && a.pinEnabled == b.pinEnabled && a.pinChecked == b.pinChecked && a.pinToolTip == b.pinToolTip;
}

// QCOMPARE finds this by argument type and prints both rows when they differ. QTest::toString()
// allocates the text and the test library frees it, so a pointer to a local buffer would not do
// here.
char* toString(const RemoteRow& row)
{
    return QTest::toString(QStringLiteral("%1 | %2 | %3 | shown %4 enabled %5 checked %6 | %7")
                               .arg(row.label, row.value, row.toolTip)
                               .arg(row.pinShown)
                               .arg(row.pinEnabled)
                               .arg(row.pinChecked)
                               .arg(row.pinToolTip));
}

} // namespace

// Lets a RemoteRow travel as a test data column. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(RemoteRow)

class TestVpnFrontendStatusController : public QObject
{
    Q_OBJECT

private:
    // A member, not a local of initTestCase(), so that the directory lasts as long as the test
    // object and is removed with it.
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        // A failed check returns at once, so the sites are not installed into a directory that
        // could not be made. It also makes Qt Test skip the test functions.
        QVERIFY(m_config.isValid());
        ConnectionSites::install(m_config);
    }

    // Runs before each data row as well as before each plain test, so a pin stored by one row of
    // remoteIpRow() cannot leak into the next.
    void init()
    {
        GuiSettings settings;
        // The dedicated site has its own id, and settings are keyed by id, so both have to be
        // cleared.
        for (const QString& id : {DALLAS, ConnectionSites::dedicatedDallas().getId()}) {
            settings.forgetHasFavorite(id);
            settings.forgetPinnedIP(id);
        }
    }

    void initializeFillsTheScreen_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("hmac");
        // tunnel type, protocol, cipher, HMAC
        QTest::newRow("OpenVPN") << openVpn() << QStringList({"OpenVPN", "UDP", "AES-256-GCM", "SHA512"}) << true;
        // The cipher is expected as n/a here but as an empty string for WireGuard. The fourth text
        // is a filler in both rows, since it is compared only when hmac is true.
        QTest::newRow("OpenConnect")
            << Params(new OpenConnectConnectionParameters(ConnectionSites::site(DALLAS), *ConnectVia::TCP(), true))
            << QStringList({"OpenConnect", "TCP", "n/a", ""}) << false;
        QTest::newRow("WireGuard")
            << Params(new WireGuardConnectionParameters(ConnectionSites::site(DALLAS), 1443, true))
            << QStringList({"WireGuard", "UDP", "", ""}) << false;
    }
    void initializeFillsTheScreen()
    {
        QFETCH(Params, parameters);
        QFETCH(QStringList, expected);
        QFETCH(bool, hmac);
        // Stored before the model exists, so the true expected from hasFavorite() below has to
        // come from the settings.
        GuiSettings().setHasFavorite(DALLAS);
        QmlGuiStatusModel model(PAGE);
        VpnFrontendStatusController& controller = *model.getController();
        // What the last attempt left behind.
        controller.onUpdateState(connected());
        // Non-zero in both directions, so the n/a expected of both counters shows that
        // initialize() wiped them.
        controller.onUpdateByteCount(ByteCount(2048, 512));

        // Has to come after the two updates above: the checks that follow are about a used screen
        // being reset, not about a new one being empty.
        controller.initialize(parameters);
        QCOMPARE(model.getTunnelTypeName(), expected.at(0));
        QCOMPARE(model.getProtocol(), expected.at(1));
        QCOMPARE(model.getCipher(), expected.at(2));
        QCOMPARE(model.isHmacWidget(), hmac);
        // The HMAC text matters only while its row is shown, so nothing is required of it for the
        // other tunnel types.
        if (hmac)
            QCOMPARE(model.getTextHmac(), expected.at(3));
        QCOMPARE(model.getFlag(), QStringLiteral(":/images/flag_us.png"));
        QCOMPARE(model.getFlagSvg(), QStringLiteral(":/images/flag_us.svg"));
        QCOMPARE(model.getCountry(), QStringLiteral("United States"));
        QCOMPARE(model.getCity(), QStringLiteral("Dallas"));
        QCOMPARE(model.hasFavorite(), true);
        QCOMPARE(model.getStatusText(), QStringLiteral("n/a"));
        QCOMPARE(model.getStatusColor(), QStringLiteral("#6e7275"));
        QCOMPARE(model.getStatusIconColor(), QStringLiteral("#6e7275"));
        QCOMPARE(model.getlocalIp(), QStringLiteral("n/a"));
        QCOMPARE(model.getPublicIp(), QStringLiteral("n/a"));
        QCOMPARE(model.getSentByte(), QStringLiteral("n/a"));
        QCOMPARE(model.getReceivedByte(), QStringLiteral("n/a"));
        QCOMPARE(model.getConnectedFor(), QStringLiteral("n/a"));
        // The two halves fall back separately, hence n/a on both sides of the slash.
        QCOMPARE(model.getPfsAndTlsText(), QStringLiteral("n/a / n/a"));
        QCOMPARE(model.getPfsAndTlsToolTip(), QString());
        // Before a connection the row already speaks of a random address, and the pin is shown but
        // disabled. The parentheses around the braced value keep its commas from being read as
        // further macro arguments.
        QCOMPARE(remoteRow(model), (RemoteRow{"Remote IP", "n/a", "VPN is using a random IP address.", true, false,
                                              false, "IP address pinning is available when VPN is connected."}));
        // The timer is left as it was: the connected state started it.
        QVERIFY(controller.getConnectionTimeRefreshTimer()->isActive());
    }

    void connectionKindRows_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<bool>("stealth");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("obfuscated");
        const HalvorenServerSite dallas = ConnectionSites::site(DALLAS);
        // Each row expects exactly one of the three flags, so a kind that also lights a
        // neighbour's flag fails.
        QTest::newRow("shadowsocks") << openVpn(dallas, 1194, *ConnectVia::UDP(),
                                                ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS)
                                     << true << false << false;
        QTest::newRow("stunnel") << openVpn(dallas, 443, *ConnectVia::TCP(),
                                            ConnectionParameterInterface::SECURETUNNEL_STUNNEL)
                                 << false << true << false;
        QTest::newRow("obfuscated") << openVpn(dallas, 1443, *ConnectVia::TCP()) << false << false << true;
    }
    void connectionKindRows()
    {
        QFETCH(Params, parameters);
        QFETCH(bool, stealth);
        QFETCH(bool, ssl);
        QFETCH(bool, obfuscated);
        QmlGuiStatusModel model(PAGE);
        // No state follows, so the flags must be right from the parameters alone.
        model.getController()->initialize(parameters);
        QCOMPARE(model.getStealthIcon(), stealth);
        QCOMPARE(model.getIsSSLConnection(), ssl);
        QCOMPARE(model.getIsObsTCP(), obfuscated);
    }

    void stateWordAndTimer_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("counting");
        QTest::newRow("connected") << "CONNECTED" << "#55ce33" << true;
        QTest::newRow("reconnecting") << "RECONNECTING" << "#d91219" << false;
        // The word is shown just as it came, yet gets the red colour and a stopped timer: the
        // match with CONNECTED is exact.
        QTest::newRow("case matters") << "Connected" << "#d91219" << false;
    }
    void stateWordAndTimer()
    {
        QFETCH(QString, state);
        QFETCH(QString, colour);
        QFETCH(bool, counting);
        QmlGuiStatusModel model(PAGE);
        VpnFrontendStatusController& controller = *model.getController();
        QTimer* timer = controller.getConnectionTimeRefreshTimer();
        // Once a second and repeating is what keeps the connected time moving;
        // connectionTimeCountsUp() depends on it.
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(!timer->isSingleShot());
        controller.initialize(openVpn());
        // Starts the timer first. A row with counting false then proves that the second state
        // stopped it, not that it never ran.
        controller.onUpdateState(connected());
        QVERIFY(timer->isActive());

        controller.onUpdateState(connected(state, REMOTE, QString()));
        QCOMPARE(model.getStatusText(), state);
        QCOMPARE(model.getStatusColor(), colour);
        QCOMPARE(model.getStatusIconColor(), colour);
        QCOMPARE(model.getlocalIp(), QStringLiteral("n/a"));
        QCOMPARE(model.getDnsName(), QStringLiteral("10.14.0.1"));
        QCOMPARE(timer->isActive(), counting);
    }

    void remoteIpRow_data()
    {
        QTest::addColumn<bool>("dedicated");
        // Empty means that no pin is stored for the site.
        QTest::addColumn<QString>("pinned");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<RemoteRow>("row");
        const QString pinnedTip = QStringLiteral("VPN is using the pinned IP address 203.0.113.9.");
        const QString random = QStringLiteral("VPN is using a random IP address.");
        const QString dedicatedTip = QStringLiteral("VPN is using a dedicated IP address.");
        const QString waiting = QStringLiteral("IP address pinning is available when VPN is connected.");
        QTest::newRow("pinned, connected")
            << false << "203.0.113.9" << "CONNECTED" << "203.0.113.9"
            << RemoteRow{"Pinned IP", "203.0.113.9", pinnedTip, true, true, true, "Disable pinned IP address."};
        // With no remote address the row falls back to the pinned one. The pin stays checked but
        // is disabled, as the state is not CONNECTED.
        QTest::newRow("pinned, no remote yet")
            << false << "203.0.113.9" << "CONNECTING" << ""
            << RemoteRow{"Pinned IP", "203.0.113.9", pinnedTip, true, false, true, waiting};
        QTest::newRow("random, connected")
            << false << "" << "CONNECTED" << REMOTE
            << RemoteRow{"Remote IP", REMOTE, random, true, true, false, "Pin VPN to IP address " + REMOTE};
        // The pin is enabled by the state alone, even with no address to pin, so its tool tip ends
        // in n/a. What a click does then is checked in noAddressDoesNotStayPinned().
        QTest::newRow("random, no remote")
            << false << "" << "CONNECTED" << ""
            << RemoteRow{"Remote IP", "n/a", random, true, true, false, "Pin VPN to IP address n/a"};
        // The address has to come from the site, since the remote is empty. The pin is hidden, and
        // its tool tip keeps the waiting text although the state is CONNECTED.
        QTest::newRow("dedicated")
            << true << "" << "CONNECTED" << "" << RemoteRow{"Dedicated IP", ConnectionSites::DEDICATED_IP,
                                                            dedicatedTip, false, true, false,
                                                            "IP address pinning is available when VPN is connected."};
    }
    void remoteIpRow()
    {
        QFETCH(bool, dedicated);
        QFETCH(QString, pinned);
        QFETCH(QString, state);
        QFETCH(QString, remote);
        QFETCH(RemoteRow, row);
        const HalvorenServerSite site = dedicated ? ConnectionSites::dedicatedDallas() : ConnectionSites::site(DALLAS);
        // The address and the flag that switches it on are stored separately, so both are needed.
        // They are written before the model is made, so that it finds them from the start.
        if (!pinned.isEmpty()) {
            GuiSettings settings;
            settings.setPinnedIP(site.getId(), QHostAddress(pinned));
            settings.setHasPinnedIP(site.getId(), true);
        }
        QmlGuiStatusModel model(PAGE);
        model.getController()->initialize(openVpn(site));
        // The overload that takes bare strings; the remote address is the fourth. The empty ones
        // play no part in this row.
        model.getController()->onUpdateState(state, QString(), QString(), remote, QString());
        QCOMPARE(remoteRow(model), row);
        // The label and the value beside it must explain themselves with the same text.
        QCOMPARE(model.getToolTipRemoteIpLabel(), row.toolTip);
    }

    void cipherRow_data()
    {
        QTest::addColumn<bool>("pfs");
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<QString>("dtlsVersion");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("shownCipher");
        QTest::newRow("TLS with PFS") << true << "TLS_AES_256_GCM_SHA384" << "" << "PFS / TLS" << "Yes / TLSv1.3"
                                      << "TLS_AES_256_GCM_SHA384" << "TLS_AES_256_GCM_SHA384";
        // A negotiated cipher without PFS gives a plain No, unlike the next row, where no cipher
        // is known and the answer is n/a.
        QTest::newRow("TLS without PFS") << false << "AES256-SHA" << "" << "PFS / TLS" << "No / TLSv1.3"
                                         << "AES256-SHA" << "AES256-SHA";
        // With no negotiated cipher the cipher field keeps AES-256-GCM, which initialize() took
        // from the parameters. The TLS version is still shown.
        QTest::newRow("nothing negotiated") << false << "" << "" << "PFS / TLS" << "n/a / TLSv1.3" << ""
                                            << "AES-256-GCM";
        // The DTLS call changes the label, the version and the cipher, while the Yes still comes
        // from the TLS call.
        QTest::newRow("DTLS wins") << true << "TLS_AES_256_GCM_SHA384" << "DTLSv1.2" << "PFS / DTLS"
                                   << "Yes / DTLSv1.2" << "ECDHE-RSA-AES256-GCM" << "ECDHE-RSA-AES256-GCM";
    }
    void cipherRow()
    {
        QFETCH(bool, pfs);
        QFETCH(QString, cipher);
        QFETCH(QString, dtlsVersion);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QFETCH(QString, shownCipher);
        QmlGuiStatusModel model(PAGE);
        model.getController()->initialize(openVpn());
        ConnectedState state = connected().withTlsCipher(pfs, QStringLiteral("TLSv1.3"), cipher);
        // Added on top of the TLS values, so the state holds both and the row can tell which one
        // is shown. The result has to be assigned back, as the with functions hand over the
        // changed state as their return value.
        if (!dtlsVersion.isEmpty())
            state = state.withDtlsCipher(dtlsVersion, QStringLiteral("ECDHE-RSA-AES256-GCM"));
        model.getController()->onUpdateState(state);
        QCOMPARE(model.getPfsAndTlsLabel(), label);
        QCOMPARE(model.getPfsAndTlsText(), text);
        QCOMPARE(model.getPfsAndTlsToolTip(), toolTip);
        QCOMPARE(model.getCipher(), shownCipher);
    }

    void publicIp_data()
    {
        QTest::addColumn<Detection>("detection");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        // The rows fit a dot count of the cycle modulo 4: 4 gives none, 5 gives one and 7 gives
        // three. The tool tip has no dots, so it does not flicker along.
        QTest::newRow("detecting, cycle 4") << Detection::Detecting << "" << 4 << "Detecting" << "Detecting";
        QTest::newRow("detecting, cycle 5") << Detection::Detecting << "" << 5 << "Detecting." << "Detecting";
        QTest::newRow("detecting, cycle 7") << Detection::Detecting << "" << 7 << "Detecting..." << "Detecting";
        QTest::newRow("failed") << Detection::Failed << "" << 0 << "n/a" << "Please try again.";
        QTest::newRow("detected elsewhere") << Detection::Detected << "192.0.2.77" << 0 << "192.0.2.77"
                                            << "192.0.2.77";
        QTest::newRow("not applicable") << Detection::NotApplicable << "" << 0 << "n/a" << "n/a";
        // The detected address equals the remote one, so the text turns into a link and the tool
        // tip is left alone.
        QTest::newRow("verified: tool tip unchanged")
            << Detection::Detected << REMOTE << 0
            << "<a href=\"" + PAGE + "\" style=\"color: #FFFFFF\">Verified</a>" << "earlier";
    }
    void publicIp()
    {
        QFETCH(Detection, detection);
        QFETCH(QString, address);
        QFETCH(int, cycle);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        QmlGuiStatusModel model(PAGE);
        // A marker that the other rows must overwrite and the verified row must keep.
        model.setToolTipPublicIp(QStringLiteral("earlier"));
        ConnectedState state = connected();
        // Changes the state in place, so it has to run before the state is passed on. An empty
        // address text becomes a null QHostAddress.
        state.updatedDetectedPublicIp(detection, QHostAddress(address), cycle);
        model.getController()->onUpdateState(state);
        QCOMPARE(model.getPublicIp(), text);
        QCOMPARE(model.getToolTipPublicIp(), toolTip);
    }

    void connectionTime_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<int>("connectedSecondsAgo");
        QTest::addColumn<QString>("text");
        // In milliseconds: 3661000 is 3600 s plus 60 s plus 1 s.
        QTest::newRow("one hour, one minute, one second") << qint64(3661000) << 0 << "01:01:01";
        // 90000000 ms is 90000 s, or 25 hours, which must not turn into a day and one hour.
        QTest::newRow("hours do not wrap") << qint64(90000000) << 0 << "25:00:00";
        // Minus 3600 seconds ago puts the start an hour into the future. The running part then
        // counts as zero and only the earlier 60 s remain, instead of a negative time.
        QTest::newRow("clock set back: counted from now") << qint64(60000) << -3600 << "00:01:00";
    }
    void connectionTime()
    {
        QFETCH(qint64, before);
        QFETCH(int, connectedSecondsAgo);
        QFETCH(QString, text);
        QmlGuiStatusModel model(PAGE);
        ConnectedState state = connected();
        // Zero stands for no running connection: the start is a null QDateTime, and the text comes
        // from the earlier time alone. That keeps these rows independent of the clock.
        const QDateTime at = connectedSecondsAgo == 0
            ? QDateTime()
            : QDateTime::currentDateTimeUtc().addSecs(-connectedSecondsAgo);
        state.updateConnectionTimes(1, QDateTime::currentDateTimeUtc(), before, at);
        model.getController()->onUpdateState(state);
        QCOMPARE(model.getConnectedFor(), text);
    }

    void connectionTimeCountsUp()
    {
        QmlGuiStatusModel model(PAGE);
        ConnectedState state = connected();
        // 1000 ms from before plus a start 10 s ago gives 11 s. The texts can be compared as
        // strings because fixed-width hours, minutes and seconds sort in time order.
        state.updateConnectionTimes(1, QDateTime::currentDateTimeUtc(), 1000,
                                    QDateTime::currentDateTimeUtc().addSecs(-10));
        model.getController()->onUpdateState(state);
        // 11 s, or a little more on a slow machine.
        QVERIFY2(model.getConnectedFor() >= QStringLiteral("00:00:11")
                     && model.getConnectedFor() < QStringLiteral("00:01:00"),
                 qPrintable(model.getConnectedFor()));
        // The model's timer refreshes it once a second.
        QSignalSpy refreshed(&model, &QmlGuiStatusModel::connectedForChanged);
        // Runs the event loop, without which the timer could not fire, and returns at the first
        // signal. The spy is made after the state update, so the signal of that update does not
        // count.
        QVERIFY(refreshed.wait(5000));
    }

    void trafficCounters()
    {
        QmlGuiStatusModel model(PAGE);
        // Received comes first, then sent. 1536 / 1024 is 1.5, shown with three decimals, while a
        // count below 1024 stays in whole bytes.
        model.getController()->onUpdateByteCount(ByteCount(1536, 512));
        QCOMPARE(model.getSentByte(), QStringLiteral("512 B"));
        QCOMPARE(model.getReceivedByte(), QStringLiteral("1.500 KiB"));
    }

    void pinningTheRemoteIp()
    {
        QmlGuiStatusModel model(PAGE);
        VpnFrontendStatusController& controller = *model.getController();
        controller.initialize(openVpn());
        controller.onUpdateState(connected());
        QVERIFY(!model.isCheckedPinServerIP());

        // Made only after the first state, so that changes from setting up are not counted.
        QSignalSpy checked(&model, &QmlGuiStatusModel::checkedPinChanged);
        // The same slot pins and unpins, depending on whether the box was checked. It pins the
        // remote address currently shown.
        model.on_pinServerIP_clicked();
        GuiSettings settings;
        QVERIFY(settings.hasPinnedIP(DALLAS));
        QCOMPARE(settings.getPinnedIP(DALLAS), QHostAddress(REMOTE));
        QCOMPARE(remoteRow(model).label, QStringLiteral("Pinned IP"));
        QVERIFY(model.isCheckedPinServerIP());
        // Only the controller's answer is announced, not the model's flip.
        QCOMPARE(checked.size(), 1);

        // Unpinning drops the flag but keeps the address, so only hasPinnedIP() tells whether a
        // pin is in force.
        model.on_pinServerIP_clicked();
        QVERIFY(!settings.hasPinnedIP(DALLAS));
        QCOMPARE(settings.getPinnedIP(DALLAS), QHostAddress(REMOTE));
        QCOMPARE(remoteRow(model).label, QStringLiteral("Remote IP"));
        QVERIFY(!model.isCheckedPinServerIP());
    }

    void noAddressDoesNotStayPinned()
    {
        QmlGuiStatusModel model(PAGE);
        VpnFrontendStatusController& controller = *model.getController();
        controller.initialize(openVpn());
        // Connected but without a remote address: the row reads n/a, which is no address to store.
        controller.onUpdateState(connected(QStringLiteral("CONNECTED"), QString()));
        QCOMPARE(model.getRemoteIpText(), QStringLiteral("n/a"));
        // The click checks the box at first, and it must be unchecked again once there is nothing
        // to pin.
        model.on_pinServerIP_clicked();
        QVERIFY(!GuiSettings().hasPinnedIP(DALLAS));
        QVERIFY(!model.isCheckedPinServerIP());
    }

    void favourite()
    {
        QmlGuiStatusModel model(PAGE);
        VpnFrontendStatusController& controller = *model.getController();
        controller.initialize(openVpn());
        // Writes the setting but leaves the model's own value as it was, which is why
        // hasFavorite() is still false right after it.
        model.setServerAsFavorite();
        QVERIFY(GuiSettings().hasFavorite(DALLAS));
        QCOMPARE(model.hasFavorite(), false);
        // A change made elsewhere shows with the next state.
        controller.onUpdateState(connected());
        QCOMPARE(model.hasFavorite(), true);
        // Only the stored setting is checked, as the model's value again waits for the next state.
        model.unsetServerAsFavorite();
        QVERIFY(!GuiSettings().hasFavorite(DALLAS));
    }

    void clicksLeaveAsSignals()
    {
        QmlGuiStatusModel model(PAGE);
        QSignalSpy stop(&model, &QmlGuiStatusModel::stopOpenVpn);
        QSignalSpy refresh(&model, &QmlGuiStatusModel::refreshPublicIp);
        // Called by name, as QML does it. invokeMethod() returns false for a method the
        // meta-object does not know, so this also guards the names.
        QVERIFY(QMetaObject::invokeMethod(&model, "emitStopOpenVpn"));
        QVERIFY(QMetaObject::invokeMethod(&model, "emitRefreshPublicIp"));
        QCOMPARE(stop.size(), 1);
        QCOMPARE(refresh.size(), 1);
        // What a model shows before any controller call.
        QCOMPARE(model.getStealthLabel(), false);
        QCOMPARE(model.isEnableCipherIcon(), false);
    }
};

// The class with Q_OBJECT sits in a source file, so its moc output has to be included after it, or
// the test would not link.
HALVOREN_TEST_MAIN(TestVpnFrontendStatusController)
#include "tst_vpnfrontendstatuscontroller.moc"
