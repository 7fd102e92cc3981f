#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/serversiterecords.h"
#include "frontend/controllers/guivpnstartup.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/messageboxhalvoren.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "messaging/recorders.h"
#include "model/connectvia.h"
#include "model/guisettings.h"
#include "model/nullconnectionparameters.h"
#include "model/openvpnconnectionpreferences.h"
#include "model/tunneltype.h"
#include "model/wireguardconnectionparameters.h"
#include "model/wireguardconnectionpreferences.h"

#include <QDesktopServices>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The operating-system layer with the few operations the start-up uses
// answered and counted.
class StartupOs : public NeutralOsAbstraction
{
public:
    // Chooses between the two WireGuard boxes: the offer to reinstall when true, the pointer to
    // the installation page when false.
    bool canReinstall = false;
    int reinstalls = 0;
    int accessibilityOpened = 0;

    bool canReinstallWireGuard() override { return canReinstall; }
    // Reports success each time, so the handling goes on to the next flag or to a new request. The
    // count shows whether it was called at all.
    bool reinstallWireGuard() override
    {
        ++reinstalls;
        return true;
    }
    void openAccessibility() override { ++accessibilityOpened; }
    // The same path appears in ROUTING_TEXT, so the two have to be changed together.
    QString getRoutingTableManagerProgrammName() override { return QStringLiteral("/sbin/route"); }
};

// Keeps each request as sent besides its JSON form.
class KeepingBackend : public RecordingBackend
{
public:
    // The message objects are kept because the JSON form loses things the tests ask for, such as
    // whether the preferences are the very object that was handed in.
    QList<StartVpnMessage> starts;
    void startVPN(const StartVpnMessage& message) override
    {
        starts.append(message);
        // Passing the message on fills the recorder's own list too, so a test can look at starts
        // and calls for the same request.
        RecordingBackend::startVPN(message);
    }
};

// Stands in for the browser.
class Browser : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking one QUrl, because QDesktopServices calls it by its name.
    void open(const QUrl& url) { opened << url; }
};

// Each flag is a bit, so several problems can be combined with |. Plain int copies fit the int
// columns of the test tables.
const int ROUTING = VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
const int TUNTAP = VpnStartupResult::TUNTAP_PROBLEM_DETECTED;
const int WIREGUARD = VpnStartupResult::WIREGUARD_PROBLEM_DETECTED;
const int ACCESSIBILITY = VpnStartupResult::MAC_HALVOREN_ACCESSIBILITY_FAILED;
const int FIREWALL = VpnStartupResult::MAC_FIREWALL_ALREADY_ACTIVE;

// Held as int so that a row can list its answers in a QList<int>.
const int YES = QMessageBox::Yes;
const int NO = QMessageBox::No;
const int OK = QMessageBox::Ok;
const int CANCEL = QMessageBox::Cancel;
// Zero is also QMessageBox::NoButton, so it cannot be mistaken for a real button in a list of
// answers.
const int FRAME = 0; // closed from the window frame

const QString ROUTING_TEXT = QStringLiteral(
    "Problem detected: the program /sbin/route failed a simple test. Do you want to try to connect anyway?");
const QString DRIVER_TEXT = QStringLiteral("A driver problem was detected.");
const QString WIREGUARD_TEXT = QStringLiteral(
    "WireGuard is not installed\nPlease install from https://www.wireguard.com/install/\nClick Yes to open url");
const QString ACCESSIBILITY_TEXT = QStringLiteral(
    "Halvoren requires accessibility permissions on MacOS 10.16 and above\nPlease check Halvoren in accessibility "
    "settings\nClick Yes to open settings");
const QString FIREWALL_TEXT = QStringLiteral("The Firewall was already active in the system.");
const QString TAP_INFO = QStringLiteral(
    "A problem with the TUN/TAP driver was detected.\nIt is recommended to reinstall the driver from Settings.\n\n"
    "Alternatively, from Settings it is possible to disable this check.\n\nWarning: Some virus protection software "
    "is known to\ninterfere with driver installation.\nIf the problem persists please configure\nyour AV software "
    "accordingly.\n");
const QString FIREWALL_INFO = QStringLiteral(
    "\"Active firewall\" option is not compatible with\nan already active firewall, since it will overwrite the "
    "firewall rules.\nDisable the option in Settings, or disable the firewall.");

// Takes plain integers and casts them, so a test can pass a type outside the enumeration, such as
// 7. The flags are cut to eight bits and have to stay within 0 to 255. By default the parameters
// are a null-parameters object, not a null pointer.
VpnStartupResult result(int type, int flags,
                        QSharedPointer<ConnectionParameters> parameters = QSharedPointer<ConnectionParameters>(
                            NullConnectionParametersFactory::create()))
{
    return VpnStartupResult(parameters, VpnStartupResult::ResultType(type), QString(), (unsigned char)flags);
}

// Answers are used in the order the boxes appear, so {YES, OK} presses Yes in the first box and OK
// in the second.
void queue(ModalDialogAnswerer& answerer, const QList<int>& answers)
{
    for (int answer : answers) {
        if (answer == FRAME)
            answerer.closeFromFrame();
        else
            answerer.press(QMessageBox::StandardButton(answer));
    }
}

// Keeps the order of appearance, so comparing it with the expected list checks the sequence and
// the number of boxes at once.
QStringList texts(const ModalDialogAnswerer& answerer)
{
    QStringList shown;
    for (const ModalDialogAnswerer::Seen& seen : answerer.seen())
        shown << seen.text;
    return shown;
}

// Builds a reference box through the same factory the code under test uses and takes its icon, so
// the comparison does not depend on image files. initTestCase has to have set the factory before
// this is called.
QImage iconOf(int iconType)
{
    NullEventMessageCloser closer;
    return MessageBoxFactory::getInstance()
        ->getMessageBox(nullptr, QString(), QMessageBox::Ok, iconType, QString(), QString(), QMessageBox::NoButton,
                        0, &closer)
        ->iconPixmap()
        .toImage();
}

// A snapshot of the stored connection preferences, with keys relative to the group. Taken before
// and after a start, it shows whether anything was written.
QVariantMap connectionPrefGroup()
{
    QSettings raw;
    raw.beginGroup(QStringLiteral("connection-pref"));
    QVariantMap values;
    for (const QString& key : raw.allKeys())
        values.insert(key, raw.value(key));
    return values;
}

} // namespace

class TestGuiVpnStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_configDir.isValid());
        // The factory is a process-wide instance, used by the boxes under test and by iconOf
        // alike.
        MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory>(new MessageBoxHalvoren()));
        // From here on https addresses go to the recording object and no real browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    // The handler points to a member of this test object, so it has to be removed before that
    // member is destroyed.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    void init()
    {
        TestSupport::clearSettings();
        ConnectionSites::install(m_configDir);
        // The object lives through all rows, so pages opened in one row would otherwise be counted
        // again in the next.
        m_browser.opened.clear();
    }

    void resultsWithoutBoxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("warnings");
        QTest::newRow("aborted") << 0 << false << 0 << 0;
        QTest::newRow("running") << 2 << true << 0 << 0;
        // Type 1 without a flag has nothing to ask the user about, so the request is repeated at
        // once and the result is true.
        QTest::newRow("try again, no flag: asked again at once") << 1 << true << 1 << 0;
        // 7 is no known type: it gives false and a warning in the log, and no request is sent.
        QTest::newRow("unknown type") << 7 << false << 0 << 1;
    }
    void resultsWithoutBoxes()
    {
        QFETCH(int, type);
        QFETCH(bool, expected);
        QFETCH(int, starts);
        QFETCH(int, warnings);
        KeepingBackend backend;
        StartupOs os;
        GuiSettings settings;
        ModalDialogAnswerer answerer;
        LogCapture log;
        GuiVpnStartup startup(backend, settings, os);
        // Flags of a result that is not "try again" are not looked at.
        const int flags = type == 1 ? 0 : (ROUTING | TUNTAP | FIREWALL);
        // True means the connection attempt goes on, either because it is already running (2) or
        // because it was asked for again (1).
        QCOMPARE(startup.onVpnStartupResult(nullptr, result(type, flags), QString(), QString(), false), expected);
        QCOMPARE(backend.starts.size(), starts);
        // No answers were queued, and none may be needed: these results have to be handled without
        // a box.
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(log.matching(QStringLiteral("Warning: unknown VpnStartupResult Type")).size(), warnings);
        if (starts) {
            // The check stays on: the key does not travel.
            QVERIFY(backend.starts.first().getManageRouteProgramCheck());
            // The check is on by default, and the default is left out of the JSON. Its absence is
            // therefore what the back end reads as "on".
            QVERIFY(!backend.calls.first().data.contains(QStringLiteral("manage-route-program-check")));
        }
    }

    // Flags x answers: the boxes in their order, what the handling returns,
    // and what it did besides.
    void tryAgain_data()
    {
        // The flags are handled in a fixed order: routing, TUN/TAP, WireGuard, accessibility,
        // firewall. Only routing answered with Yes, or a reinstalled WireGuard, lets the handling
        // go on to the next flag. Any other box ends it with false, so later flags are not asked
        // about.
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("canReinstall");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("pagesOpened");
        QTest::addColumn<int>("accessibilityOpened");
        QTest::addColumn<int>("reinstalls");

        QTest::newRow("routing, Yes: asked again without the check")
            << int(ROUTING) << false << QList<int>{YES} << QStringList{ROUTING_TEXT} << true << true << 0 << 0 << 0;
        QTest::newRow("routing, No") << int(ROUTING) << false << QList<int>{NO} << QStringList{ROUTING_TEXT} << false
                                     << false << 0 << 0 << 0;
        QTest::newRow("routing, closed from the frame counts as No")
            << int(ROUTING) << false << QList<int>{FRAME} << QStringList{ROUTING_TEXT} << false << false << 0 << 0
            << 0;
        // A No to routing ends the handling before the TUN/TAP flag is reached, so one queued
        // answer is enough.
        QTest::newRow("routing and TUN/TAP, No: no second box")
            << int(ROUTING | TUNTAP) << false << QList<int>{NO} << QStringList{ROUTING_TEXT} << false << false << 0
            << 0 << 0;
        // The Yes to routing is not enough to send a request: the TUN/TAP box has nothing but OK
        // and ends the attempt.
        QTest::newRow("routing and TUN/TAP, Yes: the TUN/TAP box ends it")
            << int(ROUTING | TUNTAP) << false << QList<int>{YES, OK} << QStringList{ROUTING_TEXT, DRIVER_TEXT}
            << false << false << 0 << 0 << 0;
        QTest::newRow("TUN/TAP") << int(TUNTAP) << false << QList<int>{OK} << QStringList{DRIVER_TEXT} << false
                                 << false << 0 << 0 << 0;
        // Opening the page does not install anything yet, so the result is still false and no
        // request goes out.
        QTest::newRow("WireGuard, Yes opens the installation page")
            << int(WIREGUARD) << false << QList<int>{YES} << QStringList{WIREGUARD_TEXT} << false << false << 1 << 0
            << 0;
        QTest::newRow("WireGuard, No") << int(WIREGUARD) << false << QList<int>{NO} << QStringList{WIREGUARD_TEXT}
                                       << false << false << 0 << 0 << 0;
        // The shown text is the general driver text. The part about WireGuard is in the
        // informative text, which boxes_data checks.
        QTest::newRow("WireGuard reinstallable, Yes: reinstalled and asked again")
            << int(WIREGUARD) << true << QList<int>{YES} << QStringList{DRIVER_TEXT} << true << true << 0 << 0 << 1;
        QTest::newRow("WireGuard reinstallable, Cancel")
            << int(WIREGUARD) << true << QList<int>{CANCEL} << QStringList{DRIVER_TEXT} << false << false << 0 << 0
            << 0;
        // The reinstallation has already happened when the firewall box stops the attempt, so its
        // count is 1 although nothing is sent.
        QTest::newRow("WireGuard reinstallable, Yes, then the firewall box ends it")
            << int(WIREGUARD | FIREWALL) << true << QList<int>{YES, OK} << QStringList{DRIVER_TEXT, FIREWALL_TEXT}
            << false << false << 0 << 0 << 1;
        QTest::newRow("accessibility, Yes opens the settings, still false")
            << int(ACCESSIBILITY) << false << QList<int>{YES} << QStringList{ACCESSIBILITY_TEXT} << false << false
            << 0 << 1 << 0;
        QTest::newRow("accessibility, No") << int(ACCESSIBILITY) << false << QList<int>{NO}
                                           << QStringList{ACCESSIBILITY_TEXT} << false << false << 0 << 0 << 0;
        QTest::newRow("firewall") << int(FIREWALL) << false << QList<int>{OK} << QStringList{FIREWALL_TEXT} << false
                                  << false << 0 << 0 << 0;
        // All five flags are set, but the TUN/TAP box stops the handling, so the last three
        // problems go unmentioned.
        QTest::newRow("every flag, Yes: only the TUN/TAP box follows")
            << int(ROUTING | TUNTAP | WIREGUARD | ACCESSIBILITY | FIREWALL) << false << QList<int>{YES, OK}
            << QStringList{ROUTING_TEXT, DRIVER_TEXT} << false << false << 0 << 0 << 0;
        QTest::newRow("WireGuard before accessibility and firewall")
            << int(WIREGUARD | ACCESSIBILITY | FIREWALL) << false << QList<int>{YES} << QStringList{WIREGUARD_TEXT}
            << false << false << 1 << 0 << 0;
        // Cancel counts as No: the settings are not opened and the firewall box does not follow.
        QTest::newRow("accessibility before firewall")
            << int(ACCESSIBILITY | FIREWALL) << false << QList<int>{CANCEL} << QStringList{ACCESSIBILITY_TEXT}
            << false << false << 0 << 0 << 0;
    }
    void tryAgain()
    {
        QFETCH(int, flags);
        QFETCH(bool, canReinstall);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, boxes);
        QFETCH(bool, expected);
        QFETCH(bool, sent);
        QFETCH(int, pagesOpened);
        QFETCH(int, accessibilityOpened);
        QFETCH(int, reinstalls);
        KeepingBackend backend;
        StartupOs os;
        os.canReinstall = canReinstall;
        GuiSettings settings;
        ModalDialogAnswerer answerer;
        // The boxes are modal and block the call under test, so the answers have to be waiting
        // before it starts.
        queue(answerer, answers);
        GuiVpnStartup startup(backend, settings, os);

        // Type 1 is the "try again" result, the one whose flags are looked at.
        QCOMPARE(startup.onVpnStartupResult(nullptr, result(1, flags), QString(), QString(), false), expected);
        QCOMPARE(texts(answerer), boxes);
        QCOMPARE(answerer.unexpectedCount(), 0);
        QCOMPARE(backend.starts.size(), sent ? 1 : 0);
        if (sent) {
            // A request sent with the routing flag set implies that the user pressed Yes there, so
            // it has to go out with the check off. After a WireGuard reinstallation alone, the
            // check stays on.
            const bool routingAccepted = flags & ROUTING;
            QCOMPARE(backend.starts.first().getManageRouteProgramCheck(), !routingAccepted);
        }
        QCOMPARE(m_browser.opened.size(), pagesOpened);
        // first() must not be called on an empty list, hence the condition.
        if (pagesOpened)
            QCOMPARE(m_browser.opened.first(), QUrl(QStringLiteral("https://www.wireguard.com/install/")));
        QCOMPARE(os.accessibilityOpened, accessibilityOpened);
        QCOMPARE(os.reinstalls, reinstalls);
    }

    // Each box: title, buttons, icon and informative text, and what closing
    // it from its frame means.
    void boxes_data()
    {
        // This column is a key that selects the method to call in the test. It does not appear in
        // any box.
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("iconType");

        const int yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        // Routing is the one box with a warning icon, a title of its own and no Cancel button. The
        // others are critical and titled Halvoren.
        QTest::newRow("routing") << "routing" << ROUTING_TEXT
                                 << "The connection could not start properly and/or leaks are possible."
                                 << "Network configuration problem detected" << int(QMessageBox::Yes | QMessageBox::No)
                                 << int(MessageBoxFactory::WARNING);
        QTest::newRow("TUN/TAP") << "tap" << DRIVER_TEXT << TAP_INFO << "Halvoren" << OK
                                 << int(MessageBoxFactory::CRITICAL);
        QTest::newRow("WireGuard") << "wireguard" << WIREGUARD_TEXT << QString() << "Halvoren" << yesNoCancel
                                   << int(MessageBoxFactory::CRITICAL);
        // Has the same main text as the TUN/TAP box, so the informative text and the buttons are
        // what tell the two apart.
        QTest::newRow("WireGuard reinstall") << "reinstall" << DRIVER_TEXT
                                             << "WireGuard is not installed\nReinstall WireGuard now?" << "Halvoren"
                                             << yesNoCancel << int(MessageBoxFactory::CRITICAL);
        QTest::newRow("accessibility") << "accessibility" << ACCESSIBILITY_TEXT << QString() << "Halvoren"
                                       << yesNoCancel << int(MessageBoxFactory::CRITICAL);
        QTest::newRow("firewall") << "firewall" << FIREWALL_TEXT << FIREWALL_INFO << "Halvoren" << OK
                                  << int(MessageBoxFactory::CRITICAL);
    }
    void boxes()
    {
        QFETCH(QString, warning);
        QFETCH(QString, text);
        QFETCH(QString, informativeText);
        QFETCH(QString, title);
        QFETCH(int, buttons);
        QFETCH(int, iconType);
        KeepingBackend backend;
        StartupOs os;
        // Reinstalling is possible here, so a count of zero below comes from the missing answer
        // and not from the system refusing.
        os.canReinstall = true;
        GuiSettings settings;
        ModalDialogAnswerer answerer;
        answerer.closeFromFrame();
        LogCapture log;
        GuiVpnStartup startup(backend, settings, os);

        // Closed from the frame: no answer, so nothing happens.
        bool answered = false;
        // Two of the six methods return an answer. For the other four the flag stays false, and
        // the checks on opened pages and counters show that nothing was done.
        if (warning == QLatin1String("routing"))
            answered = startup.warningRoutingTableManageProgrammExecution(nullptr);
        else if (warning == QLatin1String("tap"))
            startup.warningTAPDriverProblemDetected(nullptr);
        else if (warning == QLatin1String("wireguard"))
            startup.warningWireGuardProblemDetected(nullptr);
        else if (warning == QLatin1String("reinstall"))
            answered = startup.warningWireGuardProblemDetectedAndProposeReinstallation(nullptr);
        else if (warning == QLatin1String("accessibility"))
            startup.warningMacAccessibilityFailed(nullptr);
        else
            startup.warningMacFirewallAlreadyActive(nullptr);
        QVERIFY(!answered);
        QVERIFY(m_browser.opened.isEmpty());
        QCOMPARE(os.accessibilityOpened, 0);
        QCOMPARE(os.reinstalls, 0);

        QCOMPARE(answerer.seen().size(), 1);
        // The shown box is gone by now, so its properties are taken from the record kept by the
        // answerer.
        const ModalDialogAnswerer::Seen seen = answerer.seen().first();
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.informativeText, informativeText);
        QCOMPARE(seen.windowTitle, title);
        QCOMPARE(int(seen.standardButtons), buttons);
        // Compares pixels, since two pixmaps made separately are different objects even when they
        // show the same icon.
        QCOMPARE(seen.iconPixmap.toImage(), iconOf(iconType));
        QCOMPARE(seen.iconPixmap.size(), QSize(30, 30));
        // The installation hint also goes to the log, even when the box is closed without an
        // answer. The reinstall box does not log it.
        QCOMPARE(log.matching(QStringLiteral("WireGuard is not installed. Please install from "
                                             "https://www.wireguard.com/install/\n"))
                     .size(),
                 warning == QLatin1String("wireguard") ? 1 : 0);
    }

    // "Connect anyway" asks again with the failed attempt's preferences (as
    // the back end stored them) on the attempt's own server site, with the
    // routing-table program check off for that request only.
    void connectAnywayRepeatsTheAttempt()
    {
        // Two sites are needed to tell the sources apart: the stored preferences name Berlin,
        // while the failed attempt ran on Dallas.
        const ServerSiteDetails berlin = ServerSiteRecords::site(QStringLiteral("DEU"), QStringLiteral("Berlin"));
        const ServerSiteDetails dallas = ServerSiteRecords::site(QStringLiteral("USA"), QStringLiteral("Dallas"));
        ServerSiteRecords::publish({berlin, dallas});
        GuiSettings settings;
        // Stored by the back end when the attempt began.
        OpenVpnConnectionPreferences(berlin, *ConnectVia::TCP(), QStringLiteral("AES-256-GCM"),
                                     QStringLiteral("SHA512"), 443, {443},
                                     ConnectionParameterInterface::SECURETUNNEL_NONE, 0, 0)
            .writeToSettings(settings);
        // Taken before the start and compared at the end, to show that the answer "connect anyway"
        // left no trace in the settings.
        const QVariantMap stored = connectionPrefGroup();
        // Guards that last comparison: two empty snapshots would be equal and prove nothing.
        QVERIFY(!stored.isEmpty());
        // The attempt is WireGuard on port 1443, while the stored preferences are OpenVPN on 443.
        // The repeated request may take just the site from the attempt, so it has to be OpenVPN on
        // Dallas.
        const QSharedPointer<ConnectionParameters> attempt(
            new WireGuardConnectionParameters(ConnectionSites::site(QStringLiteral("USA-Dallas")), 1443, true));

        KeepingBackend backend;
        StartupOs os;
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::Yes);
        GuiVpnStartup startup(backend, settings, os);
        // The routing flag brings up the box, the queued Yes accepts it, and the user name,
        // password and save choice have to reach the new request unchanged.
        QVERIFY(startup.onVpnStartupResult(nullptr, result(1, ROUTING, attempt), QStringLiteral("user"),
                                           QStringLiteral("secret"), true));

        QCOMPARE(backend.calls.size(), 1);
        const QJsonObject json = backend.calls.first().data;
        // Off is the one state that is written, so the key has to be present and hold a real
        // boolean false.
        QCOMPARE(json.value(QStringLiteral("manage-route-program-check")), QJsonValue(false));
        QCOMPARE(json.value(QStringLiteral("username")).toString(), QStringLiteral("user"));
        QCOMPARE(json.value(QStringLiteral("password")).toString(), QStringLiteral("secret"));
        QCOMPARE(json.value(QStringLiteral("save-password")), QJsonValue(true));
        // Builds the expected preferences from the same settings with Dallas as the site.
        // Comparing whole JSON objects then covers each field at once.
        const QSharedPointer<ConnectionPreferences> expected = ConnectionPreferences::createConnectionPreferencesFromSettingsAndServer(settings, dallas);
        QCOMPARE(json.value(QStringLiteral("parameters")).toObject(), expected->toJsonMessage());
        // Confirms that the tunnel type comes from the stored preferences and not from the
        // WireGuard attempt.
        QVERIFY(expected->getTunnelType() == *TunnelType::OPENVPN243());
        QCOMPARE(json.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("serversite")).toString(),
                 QStringLiteral("USA-Dallas"));

        // The back end reads it back as it was sent.
        const StartVpnMessage read = StartVpnMessage::fromJsonMessage(BackendMessageFactory(), json);
        QVERIFY(!read.getManageRouteProgramCheck());
        // Writing, reading and writing again has to give the same JSON, so nothing is lost on the
        // way to the back end.
        QCOMPARE(read.toJsonMessage(), json);
        // The answer is never stored.
        QCOMPARE(connectionPrefGroup(), stored);
    }

    // The optional key of the start request: absent while the check is on,
    // so older back ends read what they always read; an older front end's
    // request (no key) and a value that is no boolean leave the check on.
    void startRequestCheckOnTheWire_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("check");
        // Undefined stands for "no key" in this table, since JSON itself has no such value.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("true") << QJsonValue(true) << true;
        // There is no conversion to a boolean: neither the text "false" nor the number 0 switches
        // the check off. Just the JSON value false does.
        QTest::newRow("text \"false\"") << QJsonValue(QStringLiteral("false")) << true;
        QTest::newRow("zero") << QJsonValue(0) << true;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true;
    }
    void startRequestCheckOnTheWire()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, check);
        const ServerSiteDetails amsterdam = ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam"));
        ServerSiteRecords::publish({amsterdam});
        // Built without naming the check, so it has the default, which is on.
        const StartVpnMessage plain(QSharedPointer<ConnectionPreferences>(new WireGuardConnectionPreferences(amsterdam, 1443)),
                                    QStringLiteral("u"), QStringLiteral("p"), false);
        QJsonObject json = plain.toJsonMessage();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. The key for
        // the check is missing because the check is on.
        QCOMPARE(json.keys(), (QStringList{"id", "parameters", "password", "save-password", "username"}));
        // Leaves the object untouched in the "absent" row, so that row reads exactly what
        // toJsonMessage produced.
        if (!value.isUndefined())
            json.insert(QStringLiteral("manage-route-program-check"), value);
        const StartVpnMessage read = StartVpnMessage::fromJsonMessage(BackendMessageFactory(), json);
        QCOMPARE(read.getManageRouteProgramCheck(), check);
        // An odd value in the optional key must not harm the rest of the message, so the site
        // still has to come through.
        QCOMPARE(read.getPreferences()->getServerSite().getId(), QStringLiteral("NLD-Amsterdam"));
        // Written back in its one form.
        QCOMPARE(read.toJsonMessage().contains(QStringLiteral("manage-route-program-check")), !check);
        // A second round trip: after "true" or an odd value the key is dropped when writing, and
        // reading its absence has to give the same answer again.
        QCOMPARE(StartVpnMessage::fromJsonMessage(BackendMessageFactory(), read.toJsonMessage())
                     .getManageRouteProgramCheck(),
                 check);
    }

    // The site's pinned address, its switch and the favourite are read from
    // the settings as they are when the request goes out.
    void startRefreshesTheSite()
    {
        const ServerSiteDetails amsterdam = ServerSiteRecords::site(QStringLiteral("NLD"), QStringLiteral("Amsterdam"));
        ServerSiteRecords::publish({amsterdam});
        GuiSettings settings;
        // The settings change after the site was built, so the site object itself still has the
        // old state. The address and its switch are two separate settings, and both are needed.
        settings.setPinnedIP(amsterdam.getId(), QHostAddress(QStringLiteral("198.51.100.4")));
        settings.setHasPinnedIP(amsterdam.getId(), true);
        settings.setHasFavorite(amsterdam.getId());
        const QSharedPointer<ConnectionPreferences> preferences(new WireGuardConnectionPreferences(amsterdam, 1443));
        // The starting point: the preferences do not know about the pinned address yet, so
        // whatever is found later was filled in by startVPN.
        QVERIFY(!preferences->getServerSite().isPinnedIpEnabled());

        KeepingBackend backend;
        StartupOs os;
        GuiVpnStartup startup(backend, settings, os);
        startup.startVPN(preferences, QString(), QString(), false);
        QCOMPARE(backend.starts.size(), 1);
        const StartVpnMessage& sent = backend.starts.first();
        // Compares the pointers: the request carries the caller's own preferences object, not a
        // copy, so the refreshed data is in that object.
        QCOMPARE(sent.getPreferences(), preferences);
        ServerSiteDetails site = sent.getPreferences()->getServerSite();
        QVERIFY(site.isPinnedIpEnabled());
        QCOMPARE(site.pinnedIp(), QHostAddress(QStringLiteral("198.51.100.4")));
        QVERIFY(site.hasFavorite());
        // A plain start does not mention the check, so it stays on. Switching it off is left to
        // the "connect anyway" path.
        QVERIFY(sent.getManageRouteProgramCheck());
        // Empty credentials are passed on as they are and do not stop the request.
        QCOMPARE(sent.getUsername(), QString());
        QVERIFY(!sent.getSavePassword());

        // No preferences: nothing the back end would trip over.
        LogCapture log;
        startup.startVPN(QSharedPointer<ConnectionPreferences>(), QString(), QString(), false);
        // Still the one request from before: without preferences nothing is sent, and the log gets
        // a single line about it.
        QCOMPARE(backend.starts.size(), 1);
        QCOMPARE(log.matching(QStringLiteral("no connection preferences")).size(), 1);
    }

private:
    // The directory is deleted together with this object, so it stays available to init for each
    // row of the run.
    QTemporaryDir m_configDir;
    // Receives the https addresses for the whole run. It has to outlive the handler that
    // cleanupTestCase removes.
    Browser m_browser;
};

// Browser and the test class both use Q_OBJECT in this .cpp file, and the one moc include that
// follows covers the two of them.
HALVOREN_TEST_MAIN(TestGuiVpnStartup)
#include "tst_guivpnstartup.moc"
