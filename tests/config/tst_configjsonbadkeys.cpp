/*
 * Feeds the JSON reader shadowsocks entries that this build has to reject and checks how it fails.
 * The direct call throws, while the list getters log each bad entry and return an empty list. A
 * message handler installed for one block gathers the log, which is then searched for the skip
 * messages and for the password.
 */
#include "support/testsupport.h"

#include "config/configjson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace {
// Collects every message while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::collect);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const { return s_lines; }

private:
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) { s_lines.append(text); }

    // Static because a Qt message handler is a plain function pointer with no object to carry
    // state. Two captures alive at once would share this list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

const QString PASS = QStringLiteral("c2VjcmV0LW9mLXRoZS1zZXJ2aWNl");

QJsonObject entry(int serverPort)
{
    return QJsonObject{{"pass", PASS}, {"method", "aes-256-gcm"}, {"serverPort", serverPort}};
}
} // namespace

// This test's copy of the reader sees a shadowsocks pair of the wrong
// length (see extra.cmake).
class TestConfigJsonBadKeys : public QObject
{
    Q_OBJECT

private slots:
    void shadowSocksEntriesSkippedWithoutTheirPasswords()
    {
        const ConfigJson json(QJsonDocument(QJsonObject{
            {"default",
             QJsonObject{{"supportedCiphers",
                          QJsonArray{QJsonObject{{"protocol", "UDP"}, {"port", 1194}, {"ciphers", "AES-256-GCM"}}}},
                         {"supportedShadowShocksConfigs", QJsonArray{entry(8388), entry(443)}}}},
            {"serverSites",
             QJsonObject{{"DEU", QJsonObject{{"Berlin", QJsonObject{{"supportedShadowShocksConfigs",
                                                                     QJsonArray{entry(993)}}}}}}}}}));

        // This throws before the capture starts, so port 21 adds nothing to the count below.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, json.getShadowSocksConfigFromJson(entry(21)));

        QStringList lines;
        {
            const LogCapture capture;
            QVERIFY(json.getDefaultShadowSocksConfigs().isEmpty());
            QVERIFY(json.getShadowSocksListConfigFromJson("DEU", "Berlin").isEmpty());
            // The offers do not depend on the pair.
            QCOMPARE(json.getDefaultCiphers().size(), 1);
            // Copied out while the capture is alive; the block's end puts the previous handler
            // back.
            lines = capture.lines();
        }

        const QStringList skipped = lines.filter("Invalid argument while");
        // Two default entries (8388 and 443) plus the Berlin one (993) make three.
        QCOMPARE(skipped.size(), 3);
        QVERIFY(skipped.at(0).startsWith("Invalid argument while parsing JSON defaults for ShadowSocks config "));
        // Index 2 is the Berlin entry because the defaults were requested first.
        QVERIFY(skipped.at(2).startsWith(
            "Invalid argument while getting ShadowSocks config from JSON for country/city: DEU/Berlin "));
        for (const QString& line : skipped) {
            QVERIFY2(line.contains(R"("pass":"")"), qPrintable(line));
            QVERIFY2(line.contains(R"("method":"aes-256-gcm")"), qPrintable(line));
        }
        // Looks through the unfiltered log too, since another message could also carry the
        // password.
        for (const QString& line : lines) {
            QVERIFY2(!line.contains(PASS), qPrintable(line));
        }
    }
};

HALVOREN_TEST_MAIN(TestConfigJsonBadKeys)
#include "tst_configjsonbadkeys.moc"
