/*
 * Drives the loading controller with startup progress reports and reads the outcome back from the
 * loading model. A typical test builds a fresh QmlGuiLoadingModel, takes the controller from
 * getController(), sends an Init report and then reports for single steps through
 * updateProgress(). Init resets the screen and fills in the site and connection kind; later
 * reports add or repaint lines, switch the Continue button and handle the warning timer. The tests
 * share the installed sites, the translation catalogue and the stored favourites, so the first two
 * are set up once and the favourite is reset before each test.
 */
#include "support/testsupport.h"

#include "fixtures/connectionsites.h"
#include "frontend/controllers/vpnfrontendloadingcontroller.h"
#include "frontend/qml/qmlguiloadingmessage.h"
#include "frontend/qml/qmlguiloadingmodel.h"
#include "messaging/vpnstartupprogress.h"
#include "model/connectvia.h"
#include "model/guisettings.h"
#include "model/openvpnconnectionparameters.h"
#include "model/wireguardconnectionparameters.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>

using Params = QSharedPointer<ConnectionParameters>;
using State = VpnStartupProgress::ProgressState;
using Mode = ConnectionParameterInterface::SecureTunnelMode;

// Test data columns keep their values by meta type, so addColumn<State>() and QFETCH(State, ...)
// need this enum to be known there.
Q_DECLARE_METATYPE(State)

namespace {

// Expected warning text while the attempt is in its Init state. It is the translated text and not
// a key, so rewording the catalogue entry means changing it here as well.
const QString PATIENT = QStringLiteral("Connecting to Halvoren is taking unusually long, please be patient");

// The defaults describe a plain attempt: UDP, port 1194 and no secure tunnel. The port goes in
// twice, as the single port and as a one-element list, so openVpn(443, ...) yields 443 and {443}.
// The shared pointer takes ownership of the new object.
Params openVpn(int port = 1194, Mode mode = ConnectionParameterInterface::SECURETUNNEL_NONE,
               const ConnectVia& via = *ConnectVia::UDP())
{
    return Params(new OpenVpnConnectionParameters(ConnectionSites::site("USA-Dallas"), via, "AES-256-GCM", port, {port},
                                                  "SHA512", mode, 8388, 8080, true));
}

// The default argument is evaluated at each call, so two reports of one attempt carry separate
// parameter objects with equal values. The tests therefore do not depend on the controller seeing
// the same pointer again.
VpnStartupProgress progress(const QString& key, State state, Params parameters = openVpn())
{
    return VpnStartupProgress(parameters, key, state);
}

// An index past the end makes value() return a null pointer, which the cast passes on. Callers
// dereference the result directly, so a step must have added its line before they ask for it.
QmlGuiLoadingMessage* line(const QmlGuiLoadingModel& model, int index)
{
    return qobject_cast<QmlGuiLoadingMessage*>(model.getMessageList().value(index));
}

} // namespace

// QTest calls initTestCase() once, then init() before every test function and again before every
// data row. The members outlive all of these calls.
class TestVpnFrontendLoadingController : public QObject
{
    Q_OBJECT

private:
    // A member and not a local, because QTemporaryDir removes its directory when destroyed, which
    // would otherwise happen before the first test runs.
    QTemporaryDir m_config;
    // installTranslator() does not take ownership, and a destroyed translator drops out of the
    // application. It has to live as long as the tests compare translated texts.
    QTranslator m_catalogue;

private slots:
    void initTestCase()
    {
        // A failure here stops the run: QTest skips the test functions when initTestCase() fails.
        QVERIFY(m_config.isValid());
        // Comes before any openVpn() call, since that asks for the site "USA-Dallas". The calls in
        // connectionKindRows_data() are covered too, as QTest runs data functions after this one.
        ConnectionSites::install(m_config);
        // The application installs the same catalogue at start.
        QVERIFY(m_catalogue.load(QStringLiteral(":/halvoren")));
        QVERIFY(QCoreApplication::installTranslator(&m_catalogue));
    }

    // Favourites are kept in the settings and outlive a model.
    // initialMessageFillsTheScreenAndWarnsAfterFiveSeconds() leaves USA-Dallas marked, and
    // favouriteOfTheAttemptsSite() expects it unmarked, so without this reset the result would
    // depend on the order of the tests.
    void init() { GuiSettings().forgetHasFavorite(QStringLiteral("USA-Dallas")); }

    void initialMessageFillsTheScreenAndWarnsAfterFiveSeconds()
    {
        QmlGuiLoadingModel model;
        // Give the model leftovers in each field that Init must reset: a line, the Continue button
        // and a visible warning. On an untouched model the checks for empty values below would
        // prove nothing.
        model.addNewMessage(QStringLiteral("from the last attempt"));
        model.enableSkipping();
        model.showTimeOutWarning();
        // Set before the Init report, because that report is what copies the stored favourite into
        // the model.
        GuiSettings().setHasFavorite(QStringLiteral("USA-Dallas"));
        VpnFrontendLoadingController& controller = *model.getController();

        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        QVERIFY(model.getMessageList().isEmpty());
        QCOMPARE(model.getProgressMessage(), QString());
        QCOMPARE(model.getSkip(), false);
        QCOMPARE(model.getTimeoutWarning(), false);
        QCOMPARE(model.getFlag(), QStringLiteral(":/images/flag_us.png"));
        QCOMPARE(model.getFlagSvg(), QStringLiteral(":/images/flag_us.svg"));
        QCOMPARE(model.getCountry(), QStringLiteral("United States"));
        QCOMPARE(model.getCity(), QStringLiteral("Dallas"));
        QCOMPARE(model.hasFavorite(), true);
        QCOMPARE(model.getStealth(), false);
        QCOMPARE(model.getIsSSLConnection(), false);
        QCOMPARE(model.getIsObsTCP(), false);
        QCOMPARE(model.getTimeoutWarningText(), PATIENT);
        QVERIFY(controller.warningTimer().isActive());
        // Single shot means the warning comes once per start; the end of this test relies on the
        // timer being idle after it fired.
        QVERIFY(controller.warningTimer().isSingleShot());
        QCOMPARE(controller.warningTimer().interval(), VpnFrontendLoadingController::WARNING_DELAY_MS);

        // Created after Init, so the change from the leftover true to false is not counted and
        // exactly one signal remains, the one for the warning appearing.
        QSignalSpy shown(&model, &QmlGuiLoadingModel::timeoutWarningChanged);
        // The macro runs the event loop, which the timer needs in order to fire, and returns as
        // soon as the flag is true. The 20000 ms are an upper bound and not a fixed wait.
        QTRY_VERIFY_WITH_TIMEOUT(model.getTimeoutWarning(), 20000);
        QCOMPARE(shown.size(), 1);
        QVERIFY(!controller.warningTimer().isActive());
    }

    // An ongoing step adds its line; texts come from the catalogue, and a
    // key the catalogue lacks shows itself as label but no tool tip and no
    // warning.
    void ongoingStepAddsALine_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shortLabel");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("skip");
        QTest::newRow("preconditions: a blank warning starts nothing")
            << VpnStartupProgress::PRELIMINARY_CHECKS << State::Ongoing << "Checking preconditions"
            << "Preconditions" << "Checking preconditions" << " " << false;
        // OngoingSkippable differs from Ongoing in that it shows the Continue button, hence the
        // true in the last column.
        QTest::newRow("host name: skippable")
            << VpnStartupProgress::LOOKUP_HOSTNAME_BEFORE_CONNECTING << State::OngoingSkippable
            << "Resolving VPN server IP address" << "Resolving" << "Resolving the server hostname"
            << "Resolving the server hostname is taking unusually long. You can skip this operation. The hostname "
               "will be refreshed once you are connected"
            << true;
        QTest::newRow("OpenVPN starting")
            << VpnStartupProgress::OPENVPN_STARTING << State::Ongoing << "Starting OpenVPN" << "Starting"
            << "Please wait while OpenVPN is starting"
            << "Connecting to Halvoren is taking unusually long, please check your firewall!" << false;
        QTest::newRow("not in the catalogue") << "SOME_NEW_STEP" << State::Ongoing << "SOME_NEW_STEP_LABEL"
                                              << "SOME_NEW_STEP_LABEL_SHORT" << "" << "" << false;
    }
    void ongoingStepAddsALine()
    {
        QFETCH(QString, key);
        QFETCH(State, state);
        QFETCH(QString, label);
        QFETCH(QString, shortLabel);
        QFETCH(QString, toolTip);
        QFETCH(QString, warning);
        QFETCH(bool, skip);
        QmlGuiLoadingModel model;
        VpnFrontendLoadingController& controller = *model.getController();
        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        // Init has started the timer already. That makes the later check meaningful: a step with a
        // blank or missing warning has to stop a running timer, not just leave an idle one alone.
        QVERIFY(controller.warningTimer().isActive());

        controller.updateProgress(progress(key, state));
        // Init itself adds no line, so the step's line is number 0 and the only one.
        QCOMPARE(model.getMessageList().size(), 1);
        QCOMPARE(line(model, 0)->label(), label);
        // Icon and colour together tell the state of a line: f110 with #6e7275 while it runs, f058
        // with #008000 after success, f06a with #ffa500 when skipped, and #ff0000 after a failure.
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf110;"));
        QCOMPARE(line(model, 0)->iconColor(), QStringLiteral("#6e7275"));
        QCOMPARE(line(model, 0)->getToolTip(), toolTip);
        QCOMPARE(model.getProgressMessage(), shortLabel);
        // The text is kept as the catalogue gives it, so the preconditions row reads back a single
        // space here.
        QCOMPARE(model.getTimeoutWarningText(), warning);
        // The timer runs only for a text that is more than white space. The " " of the
        // preconditions row trims to nothing and gives false, while the OpenVPN text gives true.
        QCOMPARE(controller.warningTimer().isActive(), !warning.trimmed().isEmpty());
        QCOMPARE(model.getSkip(), skip);

        // The outcome hides the Continue button again.
        controller.updateProgress(progress(key, State::Success));
        QCOMPARE(model.getSkip(), false);
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf058;"));
        QCOMPARE(line(model, 0)->iconColor(), QStringLiteral("#008000"));
        QCOMPARE(line(model, 0)->isShowToolTip(), false);
    }

    // stepText() looks up the key joined with the suffix and needs no model. When the lookup finds
    // nothing, the two label suffixes return the joined key, so a new step is still visible, while
    // tool tip and warning return an empty string.
    void catalogueFallbacks()
    {
        QCOMPARE(VpnFrontendLoadingController::stepText(VpnStartupProgress::IPSEC_STARTING,
                                                        VpnStartupProgress::SUFFIX_LABEL),
                 QStringLiteral("Starting IPSec"));
        for (const QString& suffix : {VpnStartupProgress::SUFFIX_TOOLTIP, VpnStartupProgress::SUFFIX_WARNING})
            QCOMPARE(VpnFrontendLoadingController::stepText(QStringLiteral("UNKNOWN"), suffix), QString());
        QCOMPARE(VpnFrontendLoadingController::stepText(QStringLiteral("UNKNOWN"), VpnStartupProgress::SUFFIX_LABEL),
                 QStringLiteral("UNKNOWN_LABEL"));
        QCOMPARE(VpnFrontendLoadingController::stepText(QStringLiteral("UNKNOWN"),
                                                        VpnStartupProgress::SUFFIX_LABEL_SHORT),
                 QStringLiteral("UNKNOWN_LABEL_SHORT"));
        // The blank warning comes back as it is; it trims to nothing.
        QCOMPARE(VpnFrontendLoadingController::stepText(VpnStartupProgress::PRELIMINARY_CHECKS,
                                                        VpnStartupProgress::SUFFIX_WARNING),
                 QStringLiteral(" "));
    }

    // Progressing states update a line that is already there. They differ from the ongoing states
    // in adding no line and leaving the warning timer alone.
    void progressingRefreshesTheCurrentLineOnly()
    {
        QmlGuiLoadingModel model;
        VpnFrontendLoadingController& controller = *model.getController();
        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        const QString key = VpnStartupProgress::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING;
        controller.updateProgress(progress(key, State::Ongoing));
        // Skipped first changes icon and colour, so that the return to the running look below is a
        // visible effect of the progressing report.
        controller.updateProgress(progress(key, State::Skipped));
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf06a;"));
        QCOMPARE(line(model, 0)->iconColor(), QStringLiteral("#ffa500"));
        // The outcome did not stop the timer; it still runs from the ongoing report.
        QVERIFY(controller.warningTimer().isActive());
        const int remaining = controller.warningTimer().remainingTime();

        controller.updateProgress(progress(key, State::ProgressingSkippable));
        QCOMPARE(model.getMessageList().size(), 1);
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf110;"));
        QCOMPARE(line(model, 0)->iconColor(), QStringLiteral("#6e7275"));
        QCOMPARE(line(model, 0)->getToolTip(), QStringLiteral("Refreshing WireGuard Key"));
        QVERIFY(line(model, 0)->isShowToolTip());
        QCOMPARE(model.getSkip(), true);
        // The warning was not restarted.
        QVERIFY(controller.warningTimer().isActive());
        // A timer that runs on can only have the same time left or less. Equality is allowed, as
        // both readings may fall into the same millisecond.
        QVERIFY(controller.warningTimer().remainingTime() <= remaining);

        controller.updateProgress(progress(key, State::Failed));
        QCOMPARE(line(model, 0)->iconColor(), QStringLiteral("#ff0000"));
        // A failed line keeps its tool tip, whereas a successful one hides it.
        QCOMPARE(line(model, 0)->isShowToolTip(), true);
        QCOMPARE(model.getSkip(), false);
    }

    void outcomeBeforeAnyStepShowsNothing_data()
    {
        QTest::addColumn<State>("state");
        QTest::newRow("success") << State::Success;
        QTest::newRow("failed") << State::Failed;
        QTest::newRow("skipped") << State::Skipped;
    }
    // Init adds no line, so an outcome reported for it finds nothing to mark and has to cope with
    // an empty list.
    void outcomeBeforeAnyStepShowsNothing()
    {
        QFETCH(State, state);
        QmlGuiLoadingModel model;
        VpnFrontendLoadingController& controller = *model.getController();
        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, state));
        QVERIFY(model.getMessageList().isEmpty());
        // The next step starts as any other.
        controller.updateProgress(progress(VpnStartupProgress::PRELIMINARY_CHECKS, State::Ongoing));
        // The running icon shows that the earlier outcome was not carried over to the new line.
        QCOMPARE(line(model, 0)->icon(), QStringLiteral("&#xf110;"));
    }

    // The skip flag is cleared even when the state matches no known case, while the list and the
    // short text stay as the last known step left them.
    void unknownStateOnlyHidesContinue()
    {
        QmlGuiLoadingModel model;
        VpnFrontendLoadingController& controller = *model.getController();
        controller.updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        controller.updateProgress(progress(VpnStartupProgress::LOOKUP_HOSTNAME_BEFORE_CONNECTING,
                                           State::OngoingSkippable));
        // Created after the host name step, so the signal for adding that line is not counted.
        QSignalSpy lines(&model, &QmlGuiLoadingModel::messageListChanged);
        // 42 stands for a value outside the states used here. The key differs from the current
        // step, so a wrongly added line or replaced text would be noticed.
        controller.updateProgress(progress(VpnStartupProgress::CHECKING_DEFAULT_ROUTE, static_cast<State>(42)));
        QCOMPARE(lines.size(), 0);
        QCOMPARE(model.getMessageList().size(), 1);
        QCOMPARE(model.getSkip(), false);
        QCOMPARE(model.getProgressMessage(), QStringLiteral("Resolving"));
    }

    // At most one of the three flags is set in each row. Shadowsocks sets stealth and stunnel sets
    // SSL, but the websocket tunnel sets none, so having a tunnel is not enough for a flag.
    void connectionKindRows_data()
    {
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<bool>("stealth");
        QTest::addColumn<bool>("ssl");
        QTest::addColumn<bool>("obfuscated");
        QTest::newRow("plain") << openVpn() << false << false << false;
        QTest::newRow("shadowsocks") << openVpn(1194, ConnectionParameterInterface::SECURETUNNEL_SHADOWSOCKS)
                                     << true << false << false;
        QTest::newRow("stunnel") << openVpn(443, ConnectionParameterInterface::SECURETUNNEL_STUNNEL,
                                            *ConnectVia::TCP())
                                 << false << true << false;
        QTest::newRow("websocket tunnel") << openVpn(443, ConnectionParameterInterface::SECURETUNNEL_WSSTUNNEL,
                                                     *ConnectVia::TCP())
                                          << false << false << false;
        // No tunnel mode tells this offer apart from the plain row; it differs in using TCP and
        // 1443 in place of UDP and 1194.
        QTest::newRow("obfuscated offer") << openVpn(1443, ConnectionParameterInterface::SECURETUNNEL_NONE,
                                                     *ConnectVia::TCP())
                                          << false << false << true;
        QTest::newRow("WireGuard") << Params(new WireGuardConnectionParameters(ConnectionSites::site("USA-Dallas"),
                                                                               1443, true))
                                   << false << false << false;
    }
    void connectionKindRows()
    {
        QFETCH(Params, parameters);
        QFETCH(bool, stealth);
        QFETCH(bool, ssl);
        QFETCH(bool, obfuscated);
        QmlGuiLoadingModel model;
        // A single Init report is enough, since the connection kind is taken from its parameters.
        model.getController()->updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init, parameters));
        QCOMPARE(model.getStealth(), stealth);
        QCOMPARE(model.getIsSSLConnection(), ssl);
        QCOMPARE(model.getIsObsTCP(), obfuscated);
    }

    void favouriteOfTheAttemptsSite()
    {
        QmlGuiLoadingModel model;
        // Before any attempt there is no site to mark.
        model.setServerAsFavorite();
        // An unguarded write would have stored a favourite under the empty id.
        QVERIFY(!GuiSettings().hasFavorite(QString()));

        model.getController()->updateProgress(progress(VpnStartupProgress::INIT_CONNECTION, State::Init));
        // Init read the settings, where init() has removed the mark.
        QCOMPARE(model.hasFavorite(), false);
        model.setServerAsFavorite();
        QVERIFY(GuiSettings().hasFavorite(QStringLiteral("USA-Dallas")));
        // The screen sets the flag itself.
        QCOMPARE(model.hasFavorite(), false);
        // Works on the site of the last Init report, and removes the stored mark although the
        // model's own flag is still false.
        model.unsetServerAsFavorite();
        QVERIFY(!GuiSettings().hasFavorite(QStringLiteral("USA-Dallas")));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; without it the meta object code would not be linked.
HALVOREN_TEST_MAIN(TestVpnFrontendLoadingController)
#include "tst_vpnfrontendloadingcontroller.moc"
