/*
 * Carries an announcement between its typed form and the flat JSON object of a front-end message.
 * Both directions use the same seven keys and write numbers as decimal text, so fromJsonMessage
 * can read back what toJsonMessage wrote. Reading ends in the same constructor as direct building,
 * which keeps the handling of the image prefix in one place.
 */
#include "advertisementannouncement.h"

#include "model/jsonmessageexception.h"

const QString AdvertisementAnnouncement::JSONKEY_ID = QStringLiteral("id");
const QString AdvertisementAnnouncement::JSONKEY_TITLE = QStringLiteral("title");
const QString AdvertisementAnnouncement::JSONKEY_IMAGE_BASE64 = QStringLiteral("image-base64");
const QString AdvertisementAnnouncement::JSONKEY_TEXT = QStringLiteral("text");
const QString AdvertisementAnnouncement::JSONKEY_TIMEOUT = QStringLiteral("timeout");
const QString AdvertisementAnnouncement::JSONKEY_IMAGE_WIDTH = QStringLiteral("image-width");
const QString AdvertisementAnnouncement::JSONKEY_IMAGE_HEIGHT = QStringLiteral("image-height");
const QString AdvertisementAnnouncement::IMAGE_DATA_PREFIX = QStringLiteral("data:image/png;base64,");

// Cuts at most one prefix: "data:image/png;base64,iVBOR" is stored as "iVBOR", while a text with
// another prefix, such as "data:image/jpeg;base64,", stays whole. The picture is not decoded here;
// width and height are taken as given.
AdvertisementAnnouncement::AdvertisementAnnouncement(qint64 id, const QString& title, const QString& image,
                                                     const QString& text, qint64 timeout, int imageWidth,
                                                     int imageHeight)
    : m_id(id)
    , m_title(title)
    , m_image(image.startsWith(IMAGE_DATA_PREFIX, Qt::CaseSensitive) ? image.mid(IMAGE_DATA_PREFIX.size()) : image)
    , m_text(text)
    , m_timeout(timeout)
    , m_imageWidth(imageWidth)
    , m_imageHeight(imageHeight)
{
}

// Text keeps all 64 bits of the id: a reader that holds JSON numbers as doubles would turn
// 9007199254740993 into 9007199254740992.
QJsonObject AdvertisementAnnouncement::toJsonMessage() const
{
    return QJsonObject{
        {JSONKEY_ID, QString::number(m_id)},
        {JSONKEY_TITLE, m_title},
        {JSONKEY_IMAGE_BASE64, m_image},
        {JSONKEY_TEXT, m_text},
        {JSONKEY_TIMEOUT, QString::number(m_timeout)},
        {JSONKEY_IMAGE_WIDTH, QString::number(m_imageWidth)},
        {JSONKEY_IMAGE_HEIGHT, QString::number(m_imageHeight)},
    };
}

AdvertisementAnnouncement AdvertisementAnnouncement::fromJsonMessage(const QJsonObject& json)
{
    for (const QString& key : {JSONKEY_ID, JSONKEY_TITLE, JSONKEY_IMAGE_BASE64, JSONKEY_TEXT, JSONKEY_TIMEOUT,
                               JSONKEY_IMAGE_WIDTH, JSONKEY_IMAGE_HEIGHT}) {
        // Only the presence of the key counts. A null or a bare number passes, but toString()
        // below gives an empty text for it, so 7 reads as 0 and "7" as 7.
        if (!json.contains(key)) {
            throw JsonMessageException();
        }
    }
    // Text that is no number, or a size outside 32 bits, reads as 0.
    return AdvertisementAnnouncement(json.value(JSONKEY_ID).toString().toLongLong(nullptr, 10),
                                     json.value(JSONKEY_TITLE).toString(),
                                     json.value(JSONKEY_IMAGE_BASE64).toString(),
                                     json.value(JSONKEY_TEXT).toString(),
                                     json.value(JSONKEY_TIMEOUT).toString().toLongLong(nullptr, 10),
                                     json.value(JSONKEY_IMAGE_WIDTH).toString().toInt(nullptr, 10),
                                     json.value(JSONKEY_IMAGE_HEIGHT).toString().toInt(nullptr, 10));
}
