/*
 * Converts a banner between its typed form and the JSON object of a front-end message, with id and
 * time-out as decimal text both ways.
 */
#include "advertisementbanner.h"

#include "model/jsonmessageexception.h"

const QString AdvertisementBanner::JSONKEY_ID = QStringLiteral("id");
const QString AdvertisementBanner::JSONKEY_TEXT = QStringLiteral("text");
const QString AdvertisementBanner::JSONKEY_TIMEOUT = QStringLiteral("timeout");

AdvertisementBanner::AdvertisementBanner(qint64 id, const QString& text, qint64 timeout)
    : m_id(id)
    , m_text(text)
    , m_timeout(timeout)
{
}

// Id 7, text "Hi" and time-out 30 give "id": "7", "text": "Hi" and "timeout": "30".
QJsonObject AdvertisementBanner::toJsonMessage() const
{
    return QJsonObject{
        {JSONKEY_ID, QString::number(m_id)},
        {JSONKEY_TEXT, m_text},
        {JSONKEY_TIMEOUT, QString::number(m_timeout)},
    };
}

AdvertisementBanner AdvertisementBanner::fromJsonMessage(const QJsonObject& json)
{
    // A key with a value of the wrong type still passes; a bare 30 as time-out then reads as 0,
    // since toString() yields text only for JSON strings.
    if (!json.contains(JSONKEY_ID) || !json.contains(JSONKEY_TEXT) || !json.contains(JSONKEY_TIMEOUT)) {
        throw JsonMessageException();
    }
    // Text that is no number reads as 0.
    return AdvertisementBanner(json.value(JSONKEY_ID).toString().toLongLong(nullptr, 10),
                               json.value(JSONKEY_TEXT).toString(),
                               json.value(JSONKEY_TIMEOUT).toString().toLongLong(nullptr, 10));
}
