/*
 * Tests how calls between back end and front end travel as bytes. A sender turns a call into one
 * frame, a compact JSON object with a type and its data followed by the byte 0x03, and emits it as
 * a signal. A receiver buffers incoming chunks, cuts them at that byte and makes the same call on
 * its target. The tests connect both ends in memory, record the calls that arrive and count the
 * requests to close. Bad input always asks for a close, but the kinds differ in what happens to
 * the frames behind it.
 */
#include "support/testsupport.h"

#include "samples.h"

#include "fixtures/logcapture.h"
#include "messaging/jsonbackendmessage.h"
#include "messaging/jsonfrontendmessage.h"
#include "messaging/vpnbackendjsonprotomessagereceiver.h"
#include "messaging/vpnbackendjsonprotomessagesender.h"
#include "messaging/vpnfrontendjsonprotomessagereceiver.h"
#include "messaging/vpnfrontendjsonprotomessagesender.h"
#include "model/jsonmessageexception.h"
#include "model/unexpectedswitchvalueexception.h"
#include "messaging/serverexception.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <stdexcept>

namespace {
// JSON requires control characters inside strings to be escaped, and the bytes of a multi-byte
// UTF-8 sequence are all 0x80 or higher. The byte 0x03 therefore cannot occur within a valid frame
// and marks its end without doubt.
const QByteArray END(1, '\x03');

QByteArray frame(const QByteArray& json)
{
    return json + END;
}

// A small valid message that tests put behind bad input: whether stopVPN is recorded shows if the
// receiver went on.
const QByteArray STOP = frame(R"({"type":"stop-vpn","data":{}})");

// A back end behind its receiver, with the receiver's close requests counted.
struct BackendSide {
    // The order of the members matters. The receiver is given the back end and the factory, and
    // the spy is given the receiver, so each must be initialised after what it uses; destruction
    // then runs the other way round.
    BackendMessageFactory factory;
    RecordingBackend backend;
    VpnBackendJsonProtoMessageReceiver receiver{backend, VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                                                factory};
    QSignalSpy closes{&receiver, &VpnBackendJsonProtoMessageReceiver::closeConnectionSignal};
};

// The same arrangement for the opposite direction, with the same need to keep the members in this
// order.
struct FrontendSide {
    FrontendMessageFactory factory;
    RecordingFrontend frontend;
    VpnFrontendJsonProtoMessageReceiver receiver{frontend, VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH,
                                                 factory};
    QSignalSpy closes{&receiver, &VpnFrontendJsonProtoMessageReceiver::closeConnectionSignal};
};

// Frames a sender emits, in order.
template<typename Sender>
QByteArrayList framesOf(Sender& sender, const std::function<void()>& calls)
{
    QByteArrayList frames;
    // Without a receiver object the lambda runs directly inside the emit, so the list is complete
    // as soon as calls() returns.
    QObject::connect(&sender, &JsonProtoMessageSender::sendQByteArraySignal,
                     [&frames](const QByteArray& bytes) { frames.append(bytes); });
    calls();
    // The lambda holds a reference to the local list, so it must be cut off before the function
    // returns; a later emit would otherwise write to a list that is gone. The null arguments drop
    // all connections of this signal.
    QObject::disconnect(&sender, &JsonProtoMessageSender::sendQByteArraySignal, nullptr, nullptr);
    return frames;
}

// Maps each operation to its type name on the wire. The names are written out instead of taken
// from the message classes, so a changed constant is noticed. Two operations, error and
// fatalError, share one type, so the map cannot be read backwards.
const QMap<QString, QString> FRONTEND_TYPES{
    {"vpnDisconnectedState", "disconnected-state"}, {"vpnStartupProgress", "startup-progress"},
    {"vpnStartupResult", "startup-result"},         {"vpnConnectionState", "connection-state"},
    {"error", "error-message"},                     {"fatalError", "error-message"},
    {"vpnTerminated", "vpn-terminated"},            {"dismissFrontendMessage", "dismiss-frontend-message"},
    {"vpnPasswordRequest", "password-request"},     {"byteCount", "byte-count"},
    {"newConfigDownloaded", "new-config-downloaded"}, {"advertisement", "advertisement"},
};

// The type does not always follow from the operation: dismissFirstLoginPage is sent as
// dismiss-frontpage-login, and changeTapTunDriver as tap-tun-changed.
const QMap<QString, QString> BACKEND_TYPES{
    {"sendError", "backend-error-message"},
    {"startVPN", "start-vpn-message"},
    {"skipCurrentOperation", "skip-current-operation"},
    {"abortConnection", "abort-connection"},
    {"passwordReply", "password-reply-message"},
    {"stopVPN", "stop-vpn"},
    {"setSystemNameServers", "set-system-name-servers"},
    {"dismissFrontendMessage", "dismiss-frontend-message"},
    {"refreshPublicIp", "refresh-public-ip"},
    {"resetDefaultConfig", "reset-default-config"},
    {"updateServerList", "update-server-list"},
    {"dismissFirstLoginPage", "dismiss-frontpage-login"},
    {"logout", "logout-requested"},
    {"loginRequested", "login-requested"},
    {"changeTapTunDriver", "tap-tun-changed"},
};
} // namespace

// The envelope, the framing reader, the senders and the receivers.
class TestJsonCodec : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    // The envelope of a frame, checked for its form.
    static QJsonObject envelopeOf(const QByteArray& bytes)
    {
        // QVERIFY and QCOMPARE leave the enclosing function with a plain return, which does not
        // compile in one that returns a value. The lambda gives them a void function; after a
        // failure the test is marked as failed, but the code below still runs.
        [&] {
            QVERIFY(bytes.endsWith(END));
            QCOMPARE(bytes.count('\x03'), 1);
            QVERIFY(!bytes.contains('\n'));
        }();
        const QByteArray text = bytes.chopped(1);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        [&] {
            QVERIFY(document.isObject());
            QCOMPARE(document.toJson(QJsonDocument::Compact), text);
            QCOMPARE(document.object().keys(), (QStringList{"data", "type"}));
        }();
        return document.object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        Samples::install(m_config);
    }

    // Every message, both ways: one compact frame with the type name of its
    // operation, and the same call with the same content on the far side.
    void everyMessageRoundTrips_data()
    {
        QTest::addColumn<bool>("toFrontend");
        QTest::addColumn<QString>("operation");
        // The rows come from the tables, so an operation is covered once it has an entry there.
        // The prefix keeps the names apart, since dismissFrontendMessage exists in both
        // directions.
        for (const QString& operation : FRONTEND_TYPES.keys()) {
            QTest::addRow("front end: %s", qPrintable(operation)) << true << operation;
        }
        for (const QString& operation : BACKEND_TYPES.keys()) {
            QTest::addRow("back end: %s", qPrintable(operation)) << false << operation;
        }
    }

    void everyMessageRoundTrips()
    {
        QFETCH(bool, toFrontend);
        QFETCH(QString, operation);
        QByteArrayList frames;
        QList<RecordedCall> received;
        if (toFrontend) {
            FrontendMessageFactory factory;
            VpnFrontendJsonProtoMessageSender sender(factory);
            // The sample call works on the common interface, so the sender can take it here just
            // as a recorder does elsewhere.
            frames = framesOf(sender, [&] { Samples::frontendCalls().value(operation)(sender); });
            FrontendSide far;
            for (const QByteArray& bytes : frames) {
                far.receiver.dataReceived(bytes);
            }
            QCOMPARE(far.closes.count(), 0);
            // The calls are copied out because the far side ends with this block.
            received = far.frontend.calls;
        } else {
            BackendMessageFactory factory;
            VpnBackendJsonProtoMessageSender sender(factory);
            frames = framesOf(sender, [&] { Samples::backendCalls().value(operation)(sender); });
            BackendSide far;
            for (const QByteArray& bytes : frames) {
                far.receiver.dataReceived(bytes);
            }
            QCOMPARE(far.closes.count(), 0);
            received = far.backend.calls;
        }
        QCOMPARE(frames.size(), 1);
        const QJsonObject envelope = envelopeOf(frames.constFirst());
        QCOMPARE(envelope.value("type").toString(), (toFrontend ? FRONTEND_TYPES : BACKEND_TYPES).value(operation));
        QCOMPARE(received.size(), 1);
        // The data recorded on the far side was rebuilt from the received message, so equality
        // with the envelope shows that nothing was lost on the way, the id included.
        QCOMPARE(received.constFirst(), (RecordedCall{operation, envelope.value("data").toObject()}));
    }

    void examplesOfTheWire()
    {
        BackendMessageFactory factory;
        VpnBackendJsonProtoMessageSender sender(factory);
        const QByteArrayList stop = framesOf(sender, [&] { sender.stopVPN(); });
        QCOMPARE(stop.size(), 1);
        // A request without a value still carries an empty data object, because the receiver
        // refuses an envelope that has no data key.
        QCOMPARE(envelopeOf(stop.constFirst()), (QJsonObject{{"type", "stop-vpn"}, {"data", QJsonObject()}}));

        FrontendMessageFactory frontendFactory;
        VpnFrontendJsonProtoMessageSender frontendSender(frontendFactory);
        const QByteArrayList dismiss = framesOf(frontendSender, [&] { frontendSender.dismissFrontendMessage(12); });
        QCOMPARE(dismiss.size(), 1);
        // The id is written as the text "12"; the receiver does not accept a number here.
        QCOMPARE(envelopeOf(dismiss.constFirst()),
                 (QJsonObject{{"type", "dismiss-frontend-message"}, {"data", QJsonObject{{"id", "12"}}}}));
    }

    // The error flag, not the operation, decides how an error arrives.
    void errorsArriveByTheirFlag()
    {
        FrontendMessageFactory factory;
        VpnFrontendJsonProtoMessageSender sender(factory);
        const auto params = Samples::parameters();
        const QByteArrayList frames = framesOf(sender, [&] {
            // Each call is deliberately paired with the opposite flag. Both are sent as
            // error-message, so the receiver can tell them apart only by the flag, and the
            // operations arrive swapped.
            sender.error(VpnFrontendErrorMessage::GetVpnFatalErrorMessage(params, "lost"));
            sender.fatalError(VpnFrontendErrorMessage::GetErrorMessage(params, "minor", ""));
        });
        FrontendSide far;
        far.receiver.dataReceived(frames.join());
        QCOMPARE(far.frontend.operations(), (QStringList{"fatalError", "error"}));
    }

    void anyCutOfTheStream_data()
    {
        QTest::addColumn<int>("cut");
        // 0: all in one chunk; n: chunks of n bytes; -1: split inside a
        // UTF-8 sequence.
        QTest::newRow("merged frames") << 0;
        QTest::newRow("every byte") << 1;
        QTest::newRow("three bytes") << 3;
        QTest::newRow("inside a UTF-8 sequence") << -1;
    }

    void anyCutOfTheStream()
    {
        QFETCH(int, cut);
        FrontendMessageFactory factory;
        VpnFrontendJsonProtoMessageSender sender(factory);
        const auto params = Samples::parameters();
        const QByteArrayList frames = framesOf(sender, [&] {
            // The text holds characters of two and four bytes in UTF-8, so the small cuts also
            // fall inside a character.
            sender.error(VpnFrontendErrorMessage::GetErrorMessage(params, QString::fromUtf8("Gr\u00fc\u00dfe \U0001F600"), "x"));
            sender.byteCount(ByteCount(1, 2));
            sender.dismissFrontendMessage(3);
        });
        const QByteArray stream = frames.join();
        QList<QByteArray> chunks;
        if (cut == 0) {
            chunks = {stream};
        } else if (cut > 0) {
            // When the length is not a multiple of the cut, mid returns a shorter last piece, so
            // no byte is lost.
            for (qsizetype i = 0; i < stream.size(); i += cut) {
                chunks.append(stream.mid(i, cut));
            }
        } else {
            // The first byte of the four of the emoji, and the rest.
            const qsizetype at = stream.indexOf("\xF0\x9F") + 1;
            // If the emoji were not found, indexOf would give -1 and the cut would be at 0, so the
            // row would test nothing.
            QVERIFY(at > 0);
            chunks = {stream.left(at), stream.mid(at)};
        }
        FrontendSide far;
        int expected = 0;
        qsizetype seen = 0;
        for (const QByteArray& chunk : chunks) {
            // The receiver has to keep incomplete input as bytes; decoding each chunk to text by
            // itself would damage a character that was split.
            far.receiver.dataReceived(chunk);
            seen += chunk.size();
            // A message is handed on with the chunk that brings its end byte.
            expected = int(stream.left(seen).count('\x03'));
            // Checking after each chunk shows that nothing is delivered early or late: merged
            // frames give 3 calls at once, while single bytes give a new call only at each end
            // byte.
            QCOMPARE(far.frontend.calls.size(), expected);
        }
        QCOMPARE(far.closes.count(), 0);
        QCOMPARE(far.frontend.operations(), (QStringList{"error", "byteCount", "dismissFrontendMessage"}));
        QCOMPARE(far.frontend.calls.constFirst().data.value("message").toString(),
                 QString::fromUtf8("Gr\u00fc\u00dfe \U0001F600"));
    }

    void bufferLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exactly the limit") << 0 << true;
        QTest::newRow("one byte more") << 1 << false;
    }

    void bufferLimit()
    {
        QFETCH(int, extra);
        QFETCH(bool, accepted);
        // The limit is 8 * 1024 * 1024 bytes, written out here so that a change to either constant
        // is noticed.
        QCOMPARE(VpnBackendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, 8388608);
        QCOMPARE(VpnFrontendJsonProtoMessageReceiver::MAX_BUFFER_LENGTH, 8388608);
        // A stop request padded with blanks, which JSON allows, to the size.
        const QByteArray head = R"({"type":"stop-vpn","data":{})";
        // The head lacks the outer closing brace. The 2 taken off the padding are that brace and
        // the end byte, so the end byte counts towards the limit as well.
        QByteArray big = head + QByteArray(8388608 + extra - head.size() - 2, ' ') + "}" + END;
        QCOMPARE(big.size(), 8388608 + extra);
        BackendSide side;
        // In two chunks, so the buffer holds the first while the second comes.
        side.receiver.dataReceived(big.left(1000));
        // The first 1000 bytes are still held, and the limit applies to the sum: 8388608 is taken,
        // 8388609 is not, although this chunk alone would fit.
        side.receiver.dataReceived(big.mid(1000));
        QCOMPARE(side.backend.calls.size(), accepted ? 1 : 0);
        QCOMPARE(side.closes.count(), accepted ? 0 : 1);
        if (!accepted) {
            // The chunk was dropped whole: the buffer still holds the first
            // part, and a small chunk that fits is taken.
            side.receiver.dataReceived("}" + END);
            // The 1000 bytes kept are the head and blanks, so the brace and the end byte complete
            // a valid stop request. A request to close does not stop the receiver from working.
            QCOMPARE(side.backend.operations(), QStringList{"stopVPN"});
        }
    }

    void unknownTypesClose_data()
    {
        QTest::addColumn<bool>("toFrontend");
        QTest::addColumn<QString>("type");
        QTest::newRow("back end: invalid") << false << "invalid";
        QTest::newRow("back end: a front-end type") << false << "startup-progress";
        // The empty text is a marker: the test then sends the number 5 as the type, which is no
        // string and so matches no known type.
        QTest::newRow("back end: no string") << false << "";
        QTest::newRow("front end: invalid") << true << "invalid";
        // This type has a constant in JsonFrontendMessage, yet the receiver treats it like any
        // unknown one.
        QTest::newRow("front end: servers-details") << true << "servers-details";
        QTest::newRow("front end: a back-end type") << true << "stop-vpn";
    }

    void unknownTypesClose()
    {
        QFETCH(bool, toFrontend);
        QFETCH(QString, type);
        LogCapture log;
        const QByteArray unknown
            = frame(QJsonDocument(QJsonObject{{"type", type.isEmpty() ? QJsonValue(5) : QJsonValue(type)},
                                              {"data", QJsonObject()}})
                        .toJson(QJsonDocument::Compact));
        if (toFrontend) {
            FrontendSide side;
            const QByteArray dismiss = frame(R"({"type":"dismiss-frontend-message","data":{"id":"4"}})");
            // Both frames come in one chunk, so the known one has to be handled within the same
            // call, after the close request.
            side.receiver.dataReceived(unknown + dismiss);
            QCOMPARE(side.closes.count(), 1);
            // Processing goes on with the next frame.
            QCOMPARE(side.frontend.operations(), QStringList{"dismissFrontendMessage"});
        } else {
            BackendSide side;
            side.receiver.dataReceived(unknown + STOP);
            QCOMPARE(side.closes.count(), 1);
            QCOMPARE(side.backend.operations(), QStringList{"stopVPN"});
        }
        QCOMPARE(log.matching("Warning: unknown message received.").size(), 1);
    }

    void textThatIsNoJsonStaysAtTheHead()
    {
        LogCapture log;
        BackendSide side;
        // A frame that does not parse is not removed from the buffer, so the valid request behind
        // it is never reached. This differs from a malformed envelope, which is consumed.
        side.receiver.dataReceived("not json" + END + STOP);
        QCOMPARE(side.closes.count(), 1);
        QCOMPARE(side.backend.calls.size(), 0);
        const QStringList lines = log.matching("Warning, Json could not be parsed, closing connection. Error: ");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.constFirst().contains(", error description:"));
        // Still there, and still refused, when more arrives.
        side.receiver.dataReceived(STOP);
        // The new chunk makes the receiver try the same head again, which brings a second close
        // request and still no call.
        QCOMPARE(side.closes.count(), 2);
        QCOMPARE(side.backend.calls.size(), 0);
    }

    void malformedEnvelopesAreConsumed_data()
    {
        QTest::addColumn<QByteArray>("json");
        // These rows are valid JSON but not an envelope: one of the two keys is absent, or the
        // outermost value is no object.
        QTest::newRow("no data") << QByteArray(R"({"type":"stop-vpn"})");
        QTest::newRow("no type") << QByteArray(R"({"data":{}})");
        QTest::newRow("an array") << QByteArray(R"([1,2])");
    }

    void malformedEnvelopesAreConsumed()
    {
        QFETCH(QByteArray, json);
        LogCapture log;
        BackendSide side;
        // The bad frame is removed, but handling ends for this chunk, so the stop request stays in
        // the buffer for now.
        side.receiver.dataReceived(frame(json) + STOP);
        QCOMPARE(side.closes.count(), 1);
        QCOMPARE(side.backend.calls.size(), 0);
        // The two spaces and the quotes are how QDebug prints a text ending in a blank followed by
        // a QString.
        QCOMPARE(log.matching("Warning, Json error, closing connection. Error:  \"Json is malformed.\"").size(), 1);
        // The bad frame is gone; the one behind it waits for the next chunk.
        side.receiver.dataReceived(QByteArray());
        QCOMPARE(side.backend.operations(), QStringList{"stopVPN"});
    }

    void emptyFramesHoldUpNothing()
    {
        BackendSide side;
        // Nothing between two end bytes would not parse as JSON, so empty frames must be skipped
        // before parsing; otherwise the first would block the buffer and ask for a close.
        side.receiver.dataReceived(END + END + STOP + END);
        QCOMPARE(side.backend.operations(), QStringList{"stopVPN"});
        QCOMPARE(side.closes.count(), 0);
    }

    // The ten requests without a value do not look at their data.
    void emptyRequestsIgnoreTheirData()
    {
        BackendSide side;
        // The second request has the number 5 as its data. The envelope needs the key to be
        // present but does not check its kind.
        side.receiver.dataReceived(frame(R"({"type":"logout-requested","data":{"x":1}})")
                                   + frame(R"({"type":"tap-tun-changed","data":5})"));
        QCOMPARE(side.backend.operations(), (QStringList{"logout", "changeTapTunDriver"}));
        QCOMPARE(side.closes.count(), 0);
    }

    void malformedDataCloses_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("start without password")
            << QByteArray(R"({"type":"start-vpn-message","data":{"id":"1","parameters":{},"username":"a","save-password":true}})");
        QTest::newRow("id as a number") << QByteArray(R"({"type":"dismiss-frontend-message","data":{"id":12}})");
        QTest::newRow("bad dns entry") << QByteArray(R"({"type":"set-system-name-servers","data":{"name":"x"}})");
        // Data that is no object reads as an empty one, so this message fails for want of its
        // keys, unlike the requests above that need none.
        QTest::newRow("data no object") << QByteArray(R"({"type":"backend-error-message","data":"x"})");
    }

    void malformedDataCloses()
    {
        QFETCH(QByteArray, json);
        LogCapture log;
        BackendSide side;
        // Here the envelope is sound and only its content is bad. That counts as a failed message,
        // so handling moves on to the next frame at once instead of waiting for another chunk.
        side.receiver.dataReceived(frame(json) + STOP);
        QCOMPARE(log.matching("Error while deserializing").size(), 1);
        QCOMPARE(side.closes.count(), 1);
        // The valid message behind it in the same chunk is still delivered.
        QCOMPARE(side.backend.operations(), QStringList{"stopVPN"});
    }

    void unknownEnumerationNameCloses()
    {
        LogCapture log;
        FrontendSide side;
        QJsonObject progress = VpnStartupProgress(Samples::parameters(), "X", VpnStartupProgress::ProgressState::Init)
                                   .toJsonMessage();
        // Only the state is wrong in an otherwise complete message, so the close comes from the
        // unknown name, which raises a different exception from an absent key but is treated
        // alike.
        progress.insert("state", "PROGRESS_STATE_DONE");
        side.receiver.dataReceived(
            frame(QJsonDocument(QJsonObject{{"type", "startup-progress"}, {"data", progress}}).toJson(QJsonDocument::Compact)));
        QCOMPARE(side.closes.count(), 1);
        QCOMPARE(side.frontend.calls.size(), 0);
        QCOMPARE(log.matching("Error while deserializing").size(), 1);
    }

    // Whatever the receiving operation throws is caught, logged and closes
    // the connection; nothing reaches the transport and the next frame is
    // still handled.
    void failingOperationsAreContained_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("JsonMessageException") << 0;
        QTest::newRow("UnexpectedSwitchValueException") << 1;
        QTest::newRow("std::runtime_error") << 2;
        QTest::newRow("our own exception") << 3;
    }

    void failingOperationsAreContained()
    {
        QFETCH(int, kind);
        LogCapture log;
        BackendSide side;
        // The hook throws for startVPN alone, which lets the stop request behind it show that the
        // receiver carried on.
        side.backend.onCall = [kind](const QString& operation) {
            if (operation != QLatin1String("startVPN")) {
                return;
            }
            switch (kind) {
            case 0:
                throw JsonMessageException();
            case 1:
                throw UnexpectedSwitchValueException();
            case 2:
                throw std::runtime_error("route table busy");
            default:
                throw ServerException("Error: something failed.");
            }
        };
        BackendMessageFactory factory;
        VpnBackendJsonProtoMessageSender sender(factory);
        const QByteArrayList frames = framesOf(sender, [&] {
            Samples::backendCalls().value("startVPN")(sender);
            sender.stopVPN();
        });
        side.receiver.dataReceived(frames.join());
        // startVPN is listed although it threw, so the failure came from the operation itself and
        // not from reading the message.
        QCOMPARE(side.backend.operations(), (QStringList{"startVPN", "stopVPN"}));
        QCOMPARE(side.closes.count(), 1);
        QCOMPARE(log.matching("Error while deserializing").size(), 1);
        // The text of the std::runtime_error has to appear in the log, and only in the row that
        // throws it.
        QCOMPARE(log.matching("route table busy").size(), kind == 2 ? 1 : 0);

        // The same on the front-end side.
        FrontendSide front;
        // A std::logic_error is not derived from std::runtime_error, so catching the latter alone
        // would let this one through.
        front.frontend.onCall = [](const QString&) { throw std::logic_error("window gone"); };
        front.receiver.dataReceived(frame(R"({"type":"dismiss-frontend-message","data":{"id":"4"}})"));
        QCOMPARE(front.closes.count(), 1);
    }

    void envelopeClasses()
    {
        QCOMPARE(JsonBackendMessage::TYPE_DISMISS_FRONT_PAGE_LOGIN, QStringLiteral("dismiss-frontpage-login"));
        QCOMPARE(JsonFrontendMessage::TYPE_SERVER_DETAILS, QStringLiteral("servers-details"));
        QCOMPARE(JsonFrontendMessage::TYPE_INVALID, QStringLiteral("invalid"));
        // Both keys are present with the wrong kinds: the array reads as an empty type and the
        // number 3 as an empty object. Only absent keys are refused at this level.
        const JsonFrontendMessage read = JsonFrontendMessage::fromJsonDocument(
            QJsonDocument(QJsonObject{{"type", QJsonArray()}, {"data", 3}}));
        QCOMPARE(read.getType(), QString());
        QCOMPARE(read.getFrontendMessage(), QJsonObject());
        // A default-constructed document holds no object, so it is rejected like a malformed
        // envelope.
        QVERIFY_THROWS_EXCEPTION(JsonMessageException, JsonBackendMessage::fromJsonDocument(QJsonDocument()));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
HALVOREN_TEST_MAIN(TestJsonCodec)
#include "tst_jsoncodec.moc"
