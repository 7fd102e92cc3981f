/*
 * Checks how banner and announcement records turn into JSON messages and back. The message forms
 * carry numbers as text, and reading one back must give an equal record. A key of the wrong type
 * falls back to 0 or an empty text, while an absent key throws. The last test covers the
 * announcement's constructor, which cuts one exact image prefix.
 */
#include "support/testsupport.h"

#include "model/jsonmessageexception.h"
#include "web/advertisementannouncement.h"
#include "web/advertisementbanner.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Text that doesn't parse gives an empty object, so a typo in a literal shows up as a failed
// comparison.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// The banner and announcement records and the message forms the front ends
// read them back from.
class TestAdvertisementRecords : public QObject
{
    Q_OBJECT

private slots:
    void bannerMessageForm()
    {
        const AdvertisementBanner banner(7, QStringLiteral("Hi"), 30);
        const QJsonObject form = banner.toJsonMessage();
        // QJsonObject compares by key and value, so the order and spacing of the literal don't
        // matter, but "7" and 7 would differ.
        QCOMPARE(form, object(R"({"id": "7", "text": "Hi", "timeout": "30"})"));
        QCOMPARE(AdvertisementBanner::fromJsonMessage(form), banner);

        // 9000000000 is above the 32-bit limit of 4294967295, so the id has to survive as a 64-bit
        // value. The negative timeout must come back unchanged too.
        const AdvertisementBanner large(Q_INT64_C(9000000000), QString(), -5);
        QCOMPARE(AdvertisementBanner::fromJsonMessage(large.toJsonMessage()), large);
        // All three keys are present but unusable: "x" is no number, 3 is no text, and 30 is a
        // JSON number where text is expected. Each reads as its default and nothing is thrown.
        QCOMPARE(AdvertisementBanner::fromJsonMessage(object(R"({"id": "x", "text": 3, "timeout": 30})")),
                 AdvertisementBanner(0, QString(), 0));
    }

    void announcementMessageForm()
    {
        const AdvertisementAnnouncement announcement(9, QStringLiteral("T"), QStringLiteral("iVBORw0KGgo="),
                                                     QStringLiteral("<b>X</b>"), 60, 320, 200);
        const QJsonObject form = announcement.toJsonMessage();
        QCOMPARE(form, object(R"({"id": "9", "title": "T", "image-base64": "iVBORw0KGgo=", "text": "<b>X</b>",
                                  "timeout": "60", "image-width": "320", "image-height": "200"})"));
        QCOMPARE(AdvertisementAnnouncement::fromJsonMessage(form), announcement);

        // A size beyond 32 bits reads as 0.
        QJsonObject oversized = form;
        // 4294967296 is 2^32, one more than 32 bits can hold. Only this key is replaced, so the
        // height must still read as 200.
        oversized.insert(QStringLiteral("image-width"), QStringLiteral("4294967296"));
        QCOMPARE(AdvertisementAnnouncement::fromJsonMessage(oversized).getImageWidth(), 0);
        QCOMPARE(AdvertisementAnnouncement::fromJsonMessage(oversized).getImageHeigth(), 200);
    }

    void missingKey_data()
    {
        QTest::addColumn<bool>("banner");
        QTest::addColumn<QString>("key");

        // The keys must be spelled as toJsonMessage() writes them: removing an unknown key changes
        // nothing, and the row would then fail with "no exception".
        for (const char* key : {"id", "text", "timeout"}) {
            QTest::addRow("banner %s", key) << true << key;
        }
        for (const char* key : {"id", "title", "image-base64", "text", "timeout", "image-width", "image-height"}) {
            QTest::addRow("announcement %s", key) << false << key;
        }
    }

    void missingKey()
    {
        QFETCH(bool, banner);
        QFETCH(QString, key);

        QJsonObject form = banner ? AdvertisementBanner(1, "a", 2).toJsonMessage()
                                  : AdvertisementAnnouncement(1, "t", "i", "x", 2, 3, 4).toJsonMessage();
        form.remove(key);
        try {
            if (banner) {
                AdvertisementBanner::fromJsonMessage(form);
            } else {
                AdvertisementAnnouncement::fromJsonMessage(form);
            }
            QFAIL("no exception");
        } catch (const JsonMessageException& exception) {
            // The text is the same for every key, so it doesn't tell which one was missing.
            QCOMPARE(exception.message(), QStringLiteral("Json malformed"));
        }
    }

    void imagePrefix_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("kept");

        // Only the lower-case PNG prefix is cut. The next rows show that the match is
        // case-sensitive and that a JPEG prefix stays.
        QTest::newRow("prefix cut") << "data:image/png;base64,iVBORw0KGgo=" << "iVBORw0KGgo=";
        QTest::newRow("other case kept") << "DATA:IMAGE/PNG;BASE64,iVBORw0KGgo="
                                         << "DATA:IMAGE/PNG;BASE64,iVBORw0KGgo=";
        QTest::newRow("other type kept") << "data:image/jpeg;base64,/9j/" << "data:image/jpeg;base64,/9j/";
        QTest::newRow("bare") << "iVBORw0KGgo=" << "iVBORw0KGgo=";
    }

    void imagePrefix()
    {
        QFETCH(QString, image);
        QFETCH(QString, kept);
        QCOMPARE(AdvertisementAnnouncement(1, "t", image, "x", 0, 0, 0).getImageBase64(), kept);
    }
};

HALVOREN_TEST_MAIN(TestAdvertisementRecords)
#include "tst_advertisementrecords.moc"
