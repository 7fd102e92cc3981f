/*
 * Pins down how front-end messages are written to JSON and read back. Most tests build a message,
 * write it with toJsonMessage, often change one key or value, and read it again with
 * fromJsonMessage. An absent key is expected to throw, while a value of the wrong kind usually
 * reads as a default. The tests share one factory, the sample data installed before the first
 * test, and the id counter of the process. QtTest runs the slots in the order they are declared,
 * which the id test depends on.
 */
#include "support/testsupport.h"

#include "samples.h"

#include "config/backendsettings.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <climits>

using Params = QSharedPointer<ConnectionParameters>;

namespace {
// Gives a message real null parameters, as opposed to an empty shared pointer, which has a test of
// its own below.
Params nullParameters()
{
    return Params(NullConnectionParametersFactory::create());
}

// Passed to each fromJsonMessage call, which needs it to rebuild the nested objects. Being const,
// it carries nothing from one test to the next.
const FrontendMessageFactory factory;
} // namespace

// The base of every front-end message, the progress, result, termination,
// error and announcement messages, and the new-configuration message.
class TestFrontendMessages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    // QtTest runs this once, before the first test. No message may be built here, because the next
    // test expects the id counter to stand at 0.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    // First, before any other message of this process is built.
    void idsCountFromZeroAndCopiesKeepThem()
    {
        // The two message classes draw from one common counter, so the report takes id 0 and the
        // progress message id 1.
        const VpnTerminationReport first(nullParameters());
        const VpnStartupProgress second(nullParameters(), VpnStartupProgress::INIT_CONNECTION,
                                        VpnStartupProgress::ProgressState::Init);
        QCOMPARE(first.getId(), 0ULL);
        QCOMPARE(second.getId(), 1ULL);

        // Copying keeps id 1 and draws no new one; otherwise the flagged report below would not
        // get 2.
        const VpnStartupProgress copy = second;
        QCOMPARE(copy.getId(), 1ULL);
        // A flagged report is a new message with the next id.
        const VpnTerminationReport flagged = first.withFailedToStartFlag();
        QCOMPARE(flagged.getId(), 2ULL);
        QVERIFY(flagged.getFailedToStartFlag());
        QVERIFY(!flagged.getPasswordRequestFlag());
        QCOMPARE(flagged.getConnectionParameters(), first.getConnectionParameters());
        // The second flag is added to the first, and this report in turn draws an id, number 3.
        const VpnTerminationReport both = flagged.withPasswordRequestFlag();
        QVERIFY(both.getFailedToStartFlag() && both.getPasswordRequestFlag());

        // An explicit id leaves the counter alone.
        QCOMPARE(VpnFrontendMessage(nullParameters(), 77).getId(), 77ULL);
        // Ids 0 to 3 went to first, second, flagged and both, and the explicit 77 drew none, so
        // the counter must hand out 4 now.
        QCOMPARE(VpnFrontendMessage::generateEventId(), 4ULL);
    }

    // A message replaces an empty shared pointer with the null parameters, so callers can use
    // getConnectionParameters without a null check, and those parameters are written as an empty
    // object.
    void emptyParametersBecomeTheNullMember()
    {
        // The braces matter: with parentheses around Params() this line would declare a function
        // instead of a variable.
        const VpnTerminationReport report{Params()};
        QVERIFY(dynamic_cast<NullConnectionParameters*>(report.getConnectionParameters().data()));
        QCOMPARE(report.toJsonMessage().value(QStringLiteral("parameters")).toObject(), QJsonObject());
    }

    // Ids travel as decimal text, since a JSON number held as a double cannot represent each
    // 64-bit value exactly. Just plain digits within the range are accepted: a sign, a blank, a
    // letter or an empty text makes the message malformed.
    void baseKeysAndIds_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<unsigned long long>("expected");
        QTest::newRow("text") << QJsonValue(QStringLiteral("5")) << true << 5ULL;
        QTest::newRow("largest") << QJsonValue(QStringLiteral("18446744073709551615")) << true
                                 << 18446744073709551615ULL;
        // The row above is 2^64 - 1, the highest unsigned 64-bit value, so this one overflows and
        // must be refused, not wrapped round to 0.
        QTest::newRow("one past the largest") << QJsonValue(QStringLiteral("18446744073709551616")) << false << 0ULL;
        QTest::newRow("JSON number") << QJsonValue(5) << false << 0ULL;
        QTest::newRow("negative") << QJsonValue(QStringLiteral("-1")) << false << 0ULL;
        QTest::newRow("sign") << QJsonValue(QStringLiteral("+1")) << false << 0ULL;
        QTest::newRow("letters") << QJsonValue(QStringLiteral("12a")) << false << 0ULL;
        QTest::newRow("blank") << QJsonValue(QStringLiteral(" 1")) << false << 0ULL;
        QTest::newRow("empty") << QJsonValue(QString()) << false << 0ULL;
        // Undefined marks the row in which the key is left out altogether; the test then skips the
        // insert.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << 0ULL;
    }

    void baseKeysAndIds()
    {
        QFETCH(QJsonValue, id);
        QFETCH(bool, valid);
        // Starting from a complete message leaves the id as the one possible cause of a failure.
        QJsonObject json = VpnTerminationReport(Samples::parameters()).toJsonMessage();
        json.remove(QStringLiteral("id"));
        if (!id.isUndefined()) {
            json.insert(QStringLiteral("id"), id);
        }
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, VpnTerminationReport::fromJsonMessage(json, factory));
            return;
        }
        const VpnTerminationReport read = VpnTerminationReport::fromJsonMessage(json, factory);
        QTEST(read.getId(), "expected");
        // Equality with the input shows that reading keeps the id it was given and draws no new
        // one from the counter.
        QCOMPARE(read.toJsonMessage(), json);

        // The id is valid at this point, so the exception can come only from the absent
        // parameters.
        json.remove(QStringLiteral("parameters"));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, VpnTerminationReport::fromJsonMessage(json, factory));
    }

    // Every key of each message must be there; only presence counts.
    void eachMissingKeyIsMalformed_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"vpnStartupProgress", "vpnStartupResult", "vpnTerminated", "error",
                                      "advertisement", "newConfigDownloaded"}) {
            QTest::newRow(operation) << QString::fromLatin1(operation);
        }
    }

    void eachMissingKeyIsMalformed()
    {
        QFETCH(QString, operation);
        // The sample call runs against a recorder in place of a sender, and the JSON content of
        // the recorded call serves as the complete message.
        RecordingFrontend recorder;
        Samples::frontendCalls().value(operation)(recorder);
        const QJsonObject json = recorder.calls.constFirst().data;
        // Picks the reader by operation name and returns the message written out again, so one
        // loop can serve six unrelated return types. The last return handles newConfigDownloaded.
        const auto read = [&](const QJsonObject& object) {
            if (operation == QLatin1String("vpnStartupProgress")) {
                return VpnStartupProgress::fromJsonMessage(object, factory).toJsonMessage();
            }
            if (operation == QLatin1String("vpnStartupResult")) {
                return VpnStartupResult::fromJsonMessage(object, factory).toJsonMessage();
            }
            if (operation == QLatin1String("vpnTerminated")) {
                return VpnTerminationReport::fromJsonMessage(object, factory).toJsonMessage();
            }
            if (operation == QLatin1String("error")) {
                return VpnFrontendErrorMessage::fromJsonMessage(object, factory).toJsonMessage();
            }
            if (operation == QLatin1String("advertisement")) {
                return AdvertisementMessage::fromJsonMessage(object, factory).toJsonMessage();
            }
            return NewConfigDownloadedMessage::fromJsonMessage(object, factory).toJsonMessage();
        };
        // The complete message must read back unchanged first; without this check, a message that
        // is refused for another reason would pass the loop below.
        QCOMPARE(read(json), json);
        for (const QString& key : json.keys()) {
            QJsonObject without = json;
            without.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, read(without));
        }
    }

    // The numbers are spelled out to tie each enumeration value to its name on the wire, so
    // reordering the enumeration fails here. Only 0 is initial, and only 5 and 7 are skippable; 3,
    // a step already skipped, is not.
    void progressStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("skippable");
        QTest::newRow("0") << 0 << "PROGRESS_STATE_INIT" << true << false;
        QTest::newRow("1") << 1 << "PROGRESS_STATE_SUCCESS" << false << false;
        QTest::newRow("2") << 2 << "PROGRESS_STATE_FAILED" << false << false;
        QTest::newRow("3") << 3 << "PROGRESS_STATE_SKIPPED" << false << false;
        QTest::newRow("4") << 4 << "PROGRESS_STATE_ONGOING" << false << false;
        QTest::newRow("5") << 5 << "PROGRESS_STATE_ONGOING_SKIPPABLE" << false << true;
        QTest::newRow("6") << 6 << "PROGRESS_STATE_PROGRESSING" << false << false;
        QTest::newRow("7") << 7 << "PROGRESS_STATE_PROGRESSING_SKIPPABLE" << false << true;
    }

    void progressStates()
    {
        QFETCH(int, state);
        QFETCH(QString, name);
        const auto value = VpnStartupProgress::ProgressState(state);
        const VpnStartupProgress progress(nullParameters(), QStringLiteral("MY_OWN_STEP"), value);
        QTEST(progress.isInitialState(), "initial");
        QTEST(progress.isSkippable(), "skippable");
        const QJsonObject json = progress.toJsonMessage();
        QCOMPARE(json.value(QStringLiteral("state")).toString(), name);
        QCOMPARE(json.value(QStringLiteral("progress-message")).toString(), QStringLiteral("MY_OWN_STEP"));
        const VpnStartupProgress read = VpnStartupProgress::fromJsonMessage(json, factory);
        QCOMPARE(read.getState(), value);
        QCOMPARE(read.getProgressMessageKey(), QStringLiteral("MY_OWN_STEP"));
        QCOMPARE(read.getId(), progress.getId());
    }

    // Each constant's text equals its own name, and the suffixes bring their own underscore, so
    // plain concatenation gives the derived key: INIT_CONNECTION plus _LABEL_SHORT is
    // INIT_CONNECTION_LABEL_SHORT.
    void progressKeysAndSuffixesAreTheirNames()
    {
        QCOMPARE(VpnStartupProgress::WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING,
                 QStringLiteral("WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING"));
        QCOMPARE(VpnStartupProgress::ENABLE_IPV6_PROTECTION, QStringLiteral("ENABLE_IPV6_PROTECTION"));
        QCOMPARE(VpnStartupProgress::INIT_CONNECTION + VpnStartupProgress::SUFFIX_LABEL_SHORT,
                 QStringLiteral("INIT_CONNECTION_LABEL_SHORT"));
        QCOMPARE(VpnStartupProgress::SUFFIX_TOOLTIP, QStringLiteral("_TOOLTIP"));
        QCOMPARE(VpnStartupProgress::SUFFIX_WARNING, QStringLiteral("_WARNING"));
    }

    // Names that are not in the lists are not malformed JSON but unexpected
    // values, and writing a value outside the list is refused the same way.
    void unknownEnumerationNames()
    {
        QJsonObject progress = VpnStartupProgress(nullParameters(), VpnStartupProgress::INIT_CONNECTION,
                                                  VpnStartupProgress::ProgressState::Init)
                                   .toJsonMessage();
        // This is a valid name in lower case, so the test also shows that names are matched with
        // regard to case.
        progress.insert(QStringLiteral("state"), QStringLiteral("progress_state_init"));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, VpnStartupProgress::fromJsonMessage(progress, factory));

        QJsonObject result
            = VpnStartupResult(nullParameters(), VpnStartupResult::ResultType::Running, QString(), 0).toJsonMessage();
        result.insert(QStringLiteral("result-type"), QStringLiteral("RESULT_TYPE_DONE"));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, VpnStartupResult::fromJsonMessage(result, factory));

        // State 8 is one past the highest, 7. The cast lets such a value exist, so the conversion
        // to a name has to refuse it.
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException,
                                 VpnStartupProgress(nullParameters(), QString(), VpnStartupProgress::ProgressState(8))
                                     .toJsonMessage());
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException,
                                 VpnStartupResult::convertResultTypeToQString(VpnStartupResult::ResultType(3)));
    }

    void resultFlags_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("key");
        QTest::newRow("0x01") << 0x01 << "error-routing-table-manager-program-check-failed";
        QTest::newRow("0x04") << 0x04 << "error-tuntap-problem-detected";
        QTest::newRow("0x08") << 0x08 << "error-wireguard-problem-detected";
        QTest::newRow("0x10") << 0x10 << "error-mac-halvoren-accessibility-failed";
        QTest::newRow("0x20") << 0x20 << "error-mac-firewall-already-active";
        // The bit without a meaning is neither written nor read back.
        QTest::newRow("0x02") << 0x02 << QString();
    }

    void resultFlags()
    {
        QFETCH(int, flag);
        QFETCH(QString, key);
        const VpnStartupResult result(nullParameters(), VpnStartupResult::ResultType::TryAgain,
                                      QStringLiteral("Preliminary checks failed!"), (unsigned char)(flag));
        const QJsonObject json = result.toJsonMessage();
        // All five keys must be present as booleans, because an absent key gives an undefined
        // value, which is not equal to false. With flag 0x04 only the tuntap key is true; with
        // 0x02 the expected key is empty, matches none of the five, and all are false.
        for (const QString& each : {QStringLiteral("error-routing-table-manager-program-check-failed"),
                                    QStringLiteral("error-tuntap-problem-detected"),
                                    QStringLiteral("error-wireguard-problem-detected"),
                                    QStringLiteral("error-mac-halvoren-accessibility-failed"),
                                    QStringLiteral("error-mac-firewall-already-active")}) {
            QCOMPARE(json.value(each), QJsonValue(each == key));
        }
        QCOMPARE(json.value(QStringLiteral("result-type")).toString(), QStringLiteral("RESULT_TYPE_TRY_AGAIN"));
        const VpnStartupResult read = VpnStartupResult::fromJsonMessage(json, factory);
        // For 0x02 nothing was written that could restore the bit, so the flags come back as 0.
        QCOMPARE(int(read.getFlags()), key.isEmpty() ? 0 : flag);
        QCOMPARE(read.isRoutingTableManagerProgramCheckFailed(), flag == 0x01);
        QCOMPARE(read.isTunTapProblemDetected(), flag == 0x04);
        QCOMPARE(read.isWireGuardProblemDetected(), flag == 0x08);
        QCOMPARE(read.isMacAccessibilityFailed(), flag == 0x10);
        QCOMPARE(read.isMacFirewallAlreadyActive(), flag == 0x20);
        QCOMPARE(read.getMessage(), QStringLiteral("Preliminary checks failed!"));
    }

    // The keys are present but hold other types. The text "true" is not converted and reads as
    // false, the number 3 reads as an empty text, and the intact neighbour is still read.
    void valuesOfTheWrongKindReadAsDefaults()
    {
        QJsonObject error = VpnFrontendErrorMessage(nullParameters(), true, QStringLiteral("m"), QStringLiteral("i"))
                                .toJsonMessage();
        error.insert(QStringLiteral("is-vpn-fatal"), QStringLiteral("true"));
        error.insert(QStringLiteral("message"), 3);
        const VpnFrontendErrorMessage read = VpnFrontendErrorMessage::fromJsonMessage(error, factory);
        QVERIFY(!read.isVpnFatal());
        QCOMPARE(read.getMessage(), QString());
        QCOMPARE(read.getInformativeText(), QStringLiteral("i"));

        // Parameters that are no object read as the empty object.
        error.insert(QStringLiteral("parameters"), QStringLiteral("WireGuard"));
        QVERIFY(dynamic_cast<NullConnectionParameters*>(
            VpnFrontendErrorMessage::fromJsonMessage(error, factory).getConnectionParameters().data()));
    }

    // The plain form keeps the informative text it is given. The fatal form takes none and fills
    // it from the connection info of the parameters, which is empty for the null parameters.
    void errorFactories()
    {
        const VpnFrontendErrorMessage plain
            = VpnFrontendErrorMessage::GetErrorMessage(nullParameters(), QStringLiteral("m"), QStringLiteral("i"));
        QVERIFY(!plain.isVpnFatal());
        QCOMPARE(plain.getInformativeText(), QStringLiteral("i"));

        const VpnFrontendErrorMessage overNull
            = VpnFrontendErrorMessage::GetVpnFatalErrorMessage(nullParameters(), QStringLiteral("lost"));
        QVERIFY(overNull.isVpnFatal());
        QCOMPARE(overNull.getInformativeText(), QString());

        const Params params = Samples::parameters();
        const VpnFrontendErrorMessage fatal = VpnFrontendErrorMessage::GetVpnFatalErrorMessage(params, QStringLiteral("lost"));
        QCOMPARE(fatal.getInformativeText(), params->getConnectionInfo());
        // The comparison above would also hold if both texts were empty; looking for the port of
        // the sample parameters rules that out.
        QVERIFY(fatal.getInformativeText().contains(QStringLiteral("Port: 1443")));
    }

    void advertisementCarriesBothRecords()
    {
        const AdvertisementMessage sent = Samples::advertisement();
        const QJsonObject json = sent.toJsonMessage();
        QCOMPARE(json.value(QStringLiteral("banner")).toObject(), sent.getBanner().toJsonMessage());
        const AdvertisementMessage read = AdvertisementMessage::fromJsonMessage(json, factory);
        QCOMPARE(read.getBanner(), sent.getBanner());
        QCOMPARE(read.getAnnouncement(), sent.getAnnouncement());
        QCOMPARE(read.getId(), sent.getId());

        // The records' own keys are checked by the records.
        QJsonObject banner = json.value(QStringLiteral("banner")).toObject();
        // toObject returned a copy, so the shortened banner has to be put back into the outer
        // object before it has an effect.
        banner.remove(QStringLiteral("timeout"));
        QJsonObject bad = json;
        bad.insert(QStringLiteral("banner"), banner);
        // The banner key itself is there, so the exception has to come from the record inside it.
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, AdvertisementMessage::fromJsonMessage(bad, factory));
    }

    void dummyNewConfiguration()
    {
        const NewConfigDownloadedMessage dummy = NewConfigDownloadedMessage::GetDummyNewConfigDownloadedMessage();
        QVERIFY(dynamic_cast<NullConnectionParameters*>(dummy.getConnectionParameters().data()));
        QCOMPARE(dummy.getServerSiteDetailsLists().size(), 0);
        QVERIFY(dummy.getStealthProxyInfoList().isEmpty());
        QVERIFY(!dummy.isStatus());
        QVERIFY(!dummy.isLoginFailed());
        QVERIFY(dummy.getLoginErrorString().isEmpty());
        QVERIFY(!dummy.isNextDueDateForthComing());
    }

    // A due date counts as forthcoming when it is fewer than 7 days ahead: 6 is, 7 is not. There
    // is no lower bound, so today and 3 days ago count too. INT_MIN stands for no date set, and
    // being logged out gives false even with 1 day left.
    void dueDateFromSettings_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<bool>("forthComing");
        QTest::newRow("6 days") << true << 6 << true;
        QTest::newRow("7 days") << true << 7 << false;
        QTest::newRow("today") << true << 0 << true;
        QTest::newRow("passed") << true << -3 << true;
        QTest::newRow("no date") << true << INT_MIN << false;
        QTest::newRow("logged out") << false << 1 << false;
    }

    void dueDateFromSettings()
    {
        QFETCH(bool, loggedIn);
        QFETCH(int, daysAhead);
        // Clearing comes before the settings object is made, so that credentials or a date stored
        // by an earlier row cannot reach this one. The "logged out" row would otherwise find a
        // login.
        TestSupport::clearSettings();
        BackendSettings settings;
        if (loggedIn) {
            settings.rememberCredentials(QStringLiteral("alice"), QStringLiteral("s3cret"));
        }
        if (daysAhead != INT_MIN) {
            settings.setNextDueDate(QDate::currentDate().addDays(daysAhead));
        }
        // Confirms the starting point: remembering credentials is enough to count as logged in,
        // and the message takes its status from that.
        QCOMPARE(settings.isLoggedIn(), loggedIn);
        const NewConfigDownloadedMessage message
            = NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginFromSettings(
                Samples::parameters(), Samples::lists(), Samples::proxies(), settings);
        QTEST(message.isNextDueDateForthComing(), "forthComing");
        QCOMPARE(message.isStatus(), loggedIn);
        QVERIFY(!message.isLoginFailed());
        QCOMPARE(message.getServerSiteDetailsLists().size(), 2);
    }

    void loginErrorForm()
    {
        const NewConfigDownloadedMessage failed = NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginError(
            Samples::parameters(), Samples::lists(), Samples::proxies(), QStringLiteral("Credentials are incorrect!"));
        QVERIFY(failed.isLoginFailed());
        QVERIFY(!failed.isStatus());
        QVERIFY(!failed.isNextDueDateForthComing());
        QCOMPARE(failed.getLoginErrorString(), QStringLiteral("Credentials are incorrect!"));

        // A failed login is recognised by its error text. With an empty text the message does not
        // report a failure, even though it was built through the error form.
        const NewConfigDownloadedMessage noText = NewConfigDownloadedMessage::GetNewConfigDownloadedMessage_withLoginError(
            Samples::parameters(), Samples::lists(), Samples::proxies(), QString());
        QVERIFY(!noText.isLoginFailed());
    }

    void newConfigurationKeepsTheFlagsAsSent()
    {
        // Logged out, but due today. The JSON holds the flag as computed from the date, while the
        // getter also takes the login status into account and so answers false.
        QJsonObject json = NewConfigDownloadedMessage(Samples::parameters(), Samples::lists(), Samples::proxies(),
                                                      false, QDate::currentDate(), QString())
                               .toJsonMessage();
        // A logged-out message still carries the stored flag.
        QCOMPARE(json.value(QStringLiteral("next-due-date-forth-coming")), QJsonValue(true));
        const NewConfigDownloadedMessage read = NewConfigDownloadedMessage::fromJsonMessage(json, factory);
        QVERIFY(!read.isNextDueDateForthComing());
        // Writing the message again must give the stored flag, true, and not the getter's answer,
        // or it would be lost when a message is passed on.
        QCOMPARE(read.toJsonMessage(), json);
        QCOMPARE(read.getServerSiteDetailsLists().size(), 2);
        QCOMPARE(read.getStealthProxyInfoList().size(), 1);

        // Wrong kinds again read as defaults: an object in place of the server array gives no
        // servers, the text "yes" is not a true status, and the number 7 gives an empty error text
        // and therefore no login failure.
        json.insert(QStringLiteral("all-servers-details"), QJsonObject{{QStringLiteral("a"), 1}});
        json.insert(QStringLiteral("login-status"), QStringLiteral("yes"));
        json.insert(QStringLiteral("login-status-error"), 7);
        const NewConfigDownloadedMessage lenient = NewConfigDownloadedMessage::fromJsonMessage(json, factory);
        QCOMPARE(lenient.getServerSiteDetailsLists().size(), 0);
        QVERIFY(!lenient.isStatus());
        QVERIFY(!lenient.isLoginFailed());
    }
};

HALVOREN_TEST_MAIN(TestFrontendMessages)
#include "tst_frontendmessages.moc"
