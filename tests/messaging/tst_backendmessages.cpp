#include "support/testsupport.h"

#include "samples.h"

#include "messaging/vpnfrontenddispatcher.h"
#include "model/jsonmessageexception.h"
#include "model/nullconnectionpreferences.h"

#include <QTemporaryDir>

// The messages to the back end, their id counter, and the two interfaces'
// own bodies.
class TestBackendMessages : public QObject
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

    // First, before any other message of this process is built.
    void idsCountFromZero()
    {
        QCOMPARE(VpnBackendMessage().getId(), 0ULL);
        QCOMPARE(VpnBackendMessage().getId(), 1ULL);
        // Read or given ids leave the counter alone.
        QCOMPARE(VpnBackendMessage(40).getId(), 40ULL);
        QCOMPARE(VpnBackendMessage::fromJsonMessage(QJsonObject{{"id", "41"}}).getId(), 41ULL);
        const PasswordReplyMessage reply(VpnBackendMessage(9), "bob", "pw", false);
        QCOMPARE(reply.getId(), 9ULL);
        const PasswordReplyMessage copy = reply;
        QCOMPARE(copy.getId(), 9ULL);
        QCOMPARE(VpnBackendMessage::generateEventId(), 2ULL);
        // The front-end messages count on their own.
        QCOMPARE(VpnFrontendMessage::generateEventId(), 0ULL);
    }

    void ids_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("\"5\"") << QJsonValue("5") << true;
        QTest::newRow("largest") << QJsonValue("18446744073709551615") << true;
        QTest::newRow("number") << QJsonValue(5) << false;
        QTest::newRow("abc") << QJsonValue("abc") << false;
        QTest::newRow("negative") << QJsonValue("-5") << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void ids()
    {
        QFETCH(QJsonValue, id);
        QFETCH(bool, valid);
        QJsonObject json;
        if (!id.isUndefined()) {
            json.insert("id", id);
        }
        if (valid) {
            const VpnBackendMessage read = VpnBackendMessage::fromJsonMessage(json);
            QJsonObject back;
            read.toJsonMessage(back);
            QCOMPARE(back, json);
            QCOMPARE(DismissFrontendMessage::fromJsonMessage(json), read.getId());
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, VpnBackendMessage::fromJsonMessage(json));
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, DismissFrontendMessage::fromJsonMessage(json));
        }
    }

    void startRequest()
    {
        RecordingBackend recorder;
        Samples::backendCalls().value("startVPN")(recorder);
        const QJsonObject json = recorder.calls.constFirst().data;
        QCOMPARE(json.value("username").toString(), QStringLiteral("alice"));
        QCOMPARE(json.value("save-password"), QJsonValue(true));
        QCOMPARE(json.value("parameters").toObject().value("tunneltype").toString(), QStringLiteral("WireGuard"));

        const StartVpnMessage read = StartVpnMessage::fromJsonMessage(BackendMessageFactory(), json);
        QCOMPARE(read.toJsonMessage(), json);
        QCOMPARE(read.getPassword(), QStringLiteral("s3cret"));
        QCOMPARE(read.getPreferences()->getServerSite().getId(), QStringLiteral("NLD-Amsterdam"));

        for (const QString& key : json.keys()) {
            QJsonObject without = json;
            without.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, StartVpnMessage::fromJsonMessage(BackendMessageFactory(), without));
        }

        // Lenient values: no string, a string flag, no object.
        QJsonObject lenient = json;
        lenient.insert("password", 3);
        lenient.insert("save-password", "true");
        lenient.insert("parameters", "WireGuard");
        lenient.insert("extra", 1);
        const StartVpnMessage loose = StartVpnMessage::fromJsonMessage(BackendMessageFactory(), lenient);
        QCOMPARE(loose.getPassword(), QString());
        QVERIFY(!loose.getSavePassword());
        QVERIFY(dynamic_cast<NullConnectionPreferences*>(loose.getPreferences().data()));

        // The preferences reader's own refusal passes through.
        lenient.insert("parameters", QJsonObject{{"tunneltype", "Carrier pigeon"}});
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, StartVpnMessage::fromJsonMessage(BackendMessageFactory(), lenient));
    }

    void passwordReplyAndError()
    {
        const PasswordReplyMessage reply(VpnBackendMessage(3), "bob", "hunter2", true);
        const QJsonObject replyJson = reply.toJsonMessage();
        QCOMPARE(replyJson, (QJsonObject{{"id", "3"}, {"username", "bob"}, {"password", "hunter2"}, {"save-password", true}}));
        QCOMPARE(PasswordReplyMessage::fromJsonMessage(replyJson).toJsonMessage(), replyJson);
        for (const QString& key : replyJson.keys()) {
            QJsonObject without = replyJson;
            without.remove(key);
            QVERIFY_THROWS_EXCEPTION(JsonMessageException, PasswordReplyMessage::fromJsonMessage(without));
        }

        const VpnBackendErrorMessage oneText("Broken");
        QVERIFY(oneText.getInformativeText().isEmpty());
        QJsonObject error = VpnBackendErrorMessage(VpnBackendMessage(4), "Broken", QString()).toJsonMessage();
        QCOMPARE(error, (QJsonObject{{"id", "4"}, {"message", "Broken"}, {"informative-text", ""}}));
        error.insert("informative-text", 3);
        QCOMPARE(VpnBackendErrorMessage::fromJsonMessage(error).getInformativeText(), QString());
        error.remove("informative-text");
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, VpnBackendErrorMessage::fromJsonMessage(error));
    }

    void dismissRequest()
    {
        QCOMPARE(DismissFrontendMessage::toJsonMessage(18446744073709551615ULL),
                 (QJsonObject{{"id", "18446744073709551615"}}));
    }

    void visibilityNeverAppliesByDefault()
    {
        RecordingFrontend frontend;
        frontend.setVisible(true);
        QVERIFY(!frontend.isVisible());
        VpnFrontendDispatcher dispatcher;
        dispatcher.setVisible(true);
        QVERIFY(!dispatcher.isVisible());
    }
};

HALVOREN_TEST_MAIN(TestBackendMessages)
#include "tst_backendmessages.moc"
