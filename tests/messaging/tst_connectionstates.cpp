#include "support/testsupport.h"

#include "samples.h"

#include "model/jsonmessageexception.h"
#include "model/nullconnectionparameters.h"
#include "model/unexpectedswitchvalueexception.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

using Params = QSharedPointer<ConnectionParameters>;
using Detection = ConnectedState::PublicIpDetectionState;

namespace {
Params nullParameters()
{
    return Params(NullConnectionParametersFactory::create());
}

const FrontendMessageFactory factory;
} // namespace

// The connected and disconnected states, the credentials request and the
// dismiss notice.
class TestConnectionStates : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    void freshConnectedStateWrites()
    {
        const ConnectedState state(nullParameters(), true);
        QVERIFY(state.isVpnRunning());
        QVERIFY(!state.rememberCredentials());
        QVERIFY(state.isNetworkGloballyProtected());
        const QJsonObject json = state.toJsonMessage();
        const QJsonObject expected{
            {"parameters", QJsonObject()},
            {"id", QString::number(state.getId())},
            {"network-globally-protected", true},
            {"state", "n/a"},
            {"cause", ""},
            {"local-ip", "n/a"},
            {"remote-ip", "n/a"},
            {"is-pfs", false},
            {"tls-version", ""},
            {"cipher-info", ""},
            {"connection-count", 0},
            {"started-at", ""},
            {"connection-time", "0"},
            {"connected-at", ""},
            {"detected-public-ip-address", ""},
            {"public-ip-detection-state", "PUBLIC_IP_DETECTION_STATE_NOT_APPLICABLE"},
            {"detection-cycle", 0},
            {"last-change", "LASTCHANGE_NO_CHANGE"},
            {"dtls-version", ""},
            {"dtls-cipher-info", ""},
            {"dns-name", ""},
        };
        QCOMPARE(json, expected);
    }

    void everyFieldRoundTrips()
    {
        const ConnectedState sent = Samples::connectedState();
        const ConnectedState read = ConnectedState::fromJsonMessage(sent.toJsonMessage(), factory);
        QCOMPARE(read.toJsonMessage(), sent.toJsonMessage());
        QCOMPARE(read.getId(), sent.getId());
        QCOMPARE(read.getState(), QStringLiteral("CONNECTED"));
        QCOMPARE(read.getDnsName(), QStringLiteral("Ad Blocking DNS"));
        QVERIFY(read.getIsPfs());
        QCOMPARE(read.getDtlsCipherInfo(), QStringLiteral("AES256-GCM"));
        QCOMPARE(read.getConnectionCount(), 2);
        QCOMPARE(read.getConnectionTime(), 61000LL);
        QCOMPARE(read.getStartedAtTimestamp(), sent.getStartedAtTimestamp());
        QCOMPARE(read.getDetectionCycle(), 3);
        QCOMPARE(read.getDetectedPublicIpAddress(), QHostAddress(QStringLiteral("198.51.100.7")));
        QVERIFY(read.isDtlsCipherChange());
        QVERIFY(read.isPublicIpVerified());
        QCOMPARE(read.toJsonMessage().value(QStringLiteral("last-change")).toString(),
                 QStringLiteral("LASTCHANGE_DTLS_CIPHER"));
    }

    void buildersKeepTheIdAndLeaveTheOriginal()
    {
        const ConnectedState original(Samples::parameters(), false);
        const ConnectedState seven(VpnFrontendMessage(original.getConnectionParameters(), 7), "n/a", "", "n/a", "n/a",
                                   false, "", "", 0, QDateTime(), 0, QDateTime(), QHostAddress(),
                                   Detection::NotApplicable, 0, ConnectedState::LastChange::NoChange, false, "", "",
                                   "");
        const ConnectedState updated = seven.withState("CONNECTED", "", "10.8.0.6", "198.51.100.7", "VPN DNS");
        QCOMPARE(updated.getId(), 7ULL);
        QVERIFY(updated.isStateChanged());
        QCOMPARE(updated.getRemoteIp(), QStringLiteral("198.51.100.7"));
        QCOMPARE(seven.getState(), QStringLiteral("n/a"));
        QVERIFY(!seven.isStateChanged());

        const ConnectedState tls = updated.withTlsCipher(true, "TLSv1.3", "AES");
        QVERIFY(tls.isTlsCipherChange() && !tls.isStateChanged());
        QCOMPARE(tls.getId(), 7ULL);
        QCOMPARE(tls.getState(), QStringLiteral("CONNECTED"));
        QVERIFY(tls.withDtlsCipher("DTLS1.2", "X").isDtlsCipherChange());
    }

    void clearKeepsWhatTheAttemptKeeps()
    {
        ConnectedState state = Samples::connectedState();
        state.clear();
        QCOMPARE(state.getState(), QStringLiteral("n/a"));
        QCOMPARE(state.getLocalIp(), QStringLiteral("n/a"));
        QCOMPARE(state.getRemoteIp(), QStringLiteral("n/a"));
        QVERIFY(state.getCause().isEmpty() && state.getTlsVersion().isEmpty() && state.getCipherInfo().isEmpty());
        QVERIFY(state.getDnsName().isEmpty());
        QVERIFY(!state.getIsPfs());
        QVERIFY(!state.getConnectedAtTimestamp().isValid());
        QCOMPARE(state.getPublicIpDetectionState(), Detection::NotApplicable);
        QCOMPARE(state.getDetectionCycle(), 0);
        QVERIFY(!state.isStateChanged() && !state.isDtlsCipherChange());
        // Kept:
        QVERIFY(state.isNetworkGloballyProtected());
        QCOMPARE(state.getDtlsVersion(), QStringLiteral("DTLS1.2"));
        QCOMPARE(state.getDtlsCipherInfo(), QStringLiteral("AES256-GCM"));
        QCOMPARE(state.getConnectionCount(), 2);
        QVERIFY(state.getStartedAtTimestamp().isValid());
        QCOMPARE(state.getConnectionTime(), 61000LL);
    }

    void publicAddress_data()
    {
        QTest::addColumn<int>("detection");
        QTest::addColumn<QString>("remoteIp");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("verified");
        QTest::newRow("detected, same") << 2 << "198.51.100.7" << "198.51.100.7" << "198.51.100.7" << true;
        QTest::newRow("detected, other") << 2 << "198.51.100.7" << "203.0.113.9" << "203.0.113.9" << false;
        QTest::newRow("detected, remote n/a") << 2 << "n/a" << "198.51.100.7" << "198.51.100.7" << false;
        QTest::newRow("detected, both null") << 2 << "n/a" << "" << "" << false;
        QTest::newRow("failed hides the address") << 3 << "198.51.100.7" << "198.51.100.7" << "" << false;
        QTest::newRow("detecting") << 1 << "198.51.100.7" << "198.51.100.7" << "" << false;
    }

    void publicAddress()
    {
        QFETCH(int, detection);
        QFETCH(QString, remoteIp);
        QFETCH(QString, stored);
        QFETCH(QString, reported);
        ConnectedState state = ConnectedState(nullParameters(), false).withState("CONNECTED", "", "10.8.0.6", remoteIp, "");
        state.updatedDetectedPublicIp(Detection(detection), QHostAddress(stored), 4);
        QCOMPARE(state.getDetectedPublicIpAddress(), QHostAddress(reported));
        QTEST(state.isPublicIpVerified(), "verified");
        // The stored address is written whatever the state.
        QCOMPARE(state.toJsonMessage().value(QStringLiteral("detected-public-ip-address")).toString(), stored);

        state.clearDetectedPublicIp();
        QCOMPARE(state.getPublicIpDetectionState(), Detection::NotApplicable);
        QCOMPARE(state.getDetectionCycle(), 0);
        QVERIFY(!state.isPublicIpVerified());
    }

    void timesAreWholeSecondsInUtc()
    {
        const QDateTime local(QDate(2031, 5, 6), QTime(9, 8, 9, 999), QTimeZone(7200));
        QCOMPARE(ConnectedState::toISOTimeStamp(local), QStringLiteral("2031-05-06T07:08:09Z"));
        QCOMPARE(ConnectedState::toISOTimeStamp(QDateTime()), QString());
        ConnectedState state(nullParameters(), false);
        state.updateConnectionTimes(1, local, 5, local);
        const ConnectedState read = ConnectedState::fromJsonMessage(state.toJsonMessage(), factory);
        QCOMPARE(read.getStartedAtTimestamp(), QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9), Qt::UTC));
        QCOMPARE(read.getStartedAtTimestamp().timeSpec(), Qt::UTC);
    }

    void lenientValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("connection-time with letters") << "connection-time" << QJsonValue("12x");
        QTest::newRow("connection-time as a number") << "connection-time" << QJsonValue(12);
        QTest::newRow("started-at no date") << "started-at" << QJsonValue("yesterday");
        QTest::newRow("connected-at no string") << "connected-at" << QJsonValue(5);
        QTest::newRow("address unparsable") << "detected-public-ip-address" << QJsonValue("300.1.1.1");
        QTest::newRow("count as text") << "connection-count" << QJsonValue("3");
        QTest::newRow("is-pfs as text") << "is-pfs" << QJsonValue("true");
    }

    void lenientValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = Samples::connectedState().toJsonMessage();
        json.insert(key, value);
        const ConnectedState read = ConnectedState::fromJsonMessage(json, factory);
        const QJsonObject back = read.toJsonMessage();
        const QJsonObject fresh = ConnectedState(nullParameters(), false).toJsonMessage();
        QCOMPARE(back.value(key), fresh.value(key));
    }

    void cipherKeysMayComeFromEitherSide()
    {
        QJsonObject json = Samples::connectedState().toJsonMessage();
        json.remove(QStringLiteral("tls-version"));
        const ConnectedState dtlsOnly = ConnectedState::fromJsonMessage(json, factory);
        QCOMPARE(dtlsOnly.getTlsVersion(), QString());
        QCOMPARE(dtlsOnly.getDtlsVersion(), QStringLiteral("DTLS1.2"));

        json.remove(QStringLiteral("dtls-version"));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectedState::fromJsonMessage(json, factory));

        json = Samples::connectedState().toJsonMessage();
        json.remove(QStringLiteral("cipher-info"));
        QCOMPARE(ConnectedState::fromJsonMessage(json, factory).getCipherInfo(), QString());
        json.remove(QStringLiteral("dtls-cipher-info"));
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectedState::fromJsonMessage(json, factory));
    }

    void requiredConnectedStateKeys_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"network-globally-protected", "state", "cause", "local-ip", "remote-ip", "is-pfs",
                                "connection-count", "started-at", "connection-time", "connected-at",
                                "detected-public-ip-address", "public-ip-detection-state", "detection-cycle",
                                "last-change", "dns-name", "id", "parameters"}) {
            QTest::newRow(key) << QString::fromLatin1(key);
        }
    }

    void requiredConnectedStateKeys()
    {
        QFETCH(QString, key);
        QJsonObject json = Samples::connectedState().toJsonMessage();
        json.remove(key);
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, ConnectedState::fromJsonMessage(json, factory));
    }

    void enumerationNames()
    {
        QCOMPARE(ConnectedState::LAST_CHANGE_STATE_UPDATE, QStringLiteral("LASTCHANGE_STATE_UPDATE"));
        QCOMPARE(ConnectedState::PUBLIC_IP_DETECTION_STATE_FAILED, QStringLiteral("PUBLIC_IP_DETECTION_STATE_FAILED"));
        QJsonObject json = Samples::connectedState().toJsonMessage();
        json.insert(QStringLiteral("last-change"), QStringLiteral("LAST_CHANGE_STATE_UPDATE"));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, ConnectedState::fromJsonMessage(json, factory));
        json = Samples::connectedState().toJsonMessage();
        json.insert(QStringLiteral("public-ip-detection-state"), QStringLiteral("DETECTED"));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException, ConnectedState::fromJsonMessage(json, factory));
        QVERIFY_THROWS_EXCEPTION(UnexpectedSwitchValueException,
                                 ConnectedState::convertLastChangeToQString(ConnectedState::LastChange(4)));
    }

    void disconnectedState()
    {
        const DisconnectedState full(Samples::parameters(), true, "alice", "s3cret", true, Samples::lists(),
                                     Samples::proxies());
        QVERIFY(!full.isVpnRunning());
        QVERIFY(full.rememberCredentials());
        const QJsonObject json = full.toJsonMessage();
        const DisconnectedState read = DisconnectedState::fromJsonMessage(json, factory);
        QCOMPARE(read.toJsonMessage(), json);
        QCOMPARE(read.getPassword(), QStringLiteral("s3cret"));
        QCOMPARE(read.getServerSiteDetailsLists().size(), 2);
        QCOMPARE(read.getStealthProxyInfoList().size(), 1);

        const DisconnectedState empty(nullParameters(), false);
        const QJsonObject emptyJson = empty.toJsonMessage();
        QCOMPARE(emptyJson.value(QStringLiteral("all-servers-details")), QJsonValue(QJsonArray()));
        QCOMPARE(emptyJson.value(QStringLiteral("all-stealth-servers")), QJsonValue(QJsonArray()));
        const DisconnectedState emptyRead = DisconnectedState::fromJsonMessage(emptyJson, factory);
        QCOMPARE(emptyRead.getServerSiteDetailsLists().size(), 0);
        QVERIFY(!emptyRead.rememberCredentials());

        for (const QString& key : json.keys()) {
            QJsonObject without = json;
            without.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, DisconnectedState::fromJsonMessage(without, factory));
        }
    }

    void passwordRequest()
    {
        const PasswordRequestMessage sent(nullParameters(), 1, "alice", "s3cret", true,
                                          PasswordRequestMessage::REQUEST_TYPE_ACCOUNT_LOGIN);
        QJsonObject json = sent.toJsonMessage();
        QCOMPARE(json.value(QStringLiteral("request-type")), QJsonValue(0));
        QCOMPARE(json.value(QStringLiteral("authretry")), QJsonValue(1));
        QCOMPARE(PasswordRequestMessage::fromJsonMessage(json, factory).toJsonMessage(), json);

        // Any number is taken as the request type.
        json.insert(QStringLiteral("request-type"), 7);
        QCOMPARE(int(PasswordRequestMessage::fromJsonMessage(json, factory).getRequestType()), 7);

        for (const QString& key : json.keys()) {
            QJsonObject without = json;
            without.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, PasswordRequestMessage::fromJsonMessage(without, factory));
        }
    }

    void dismissNotice()
    {
        const QJsonObject twelve = SendDismissFrontendMessage::toJsonMessage(12);
        QCOMPARE(twelve, (QJsonObject{{"id", "12"}}));
        QCOMPARE(SendDismissFrontendMessage::fromJsonMessage(twelve), 12ULL);
        for (const QJsonValue& bad : {QJsonValue(""), QJsonValue("1x"), QJsonValue(12)}) {
            QVERIFY_THROWS_EXCEPTION(JsonMessageException,
                                     SendDismissFrontendMessage::fromJsonMessage(QJsonObject{{"id", bad}}));
        }
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, SendDismissFrontendMessage::fromJsonMessage(QJsonObject()));
    }
};

HALVOREN_TEST_MAIN(TestConnectionStates)
#include "tst_connectionstates.moc"
