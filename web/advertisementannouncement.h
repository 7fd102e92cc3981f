#pragma once

#include <QJsonObject>
#include <QString>

// An announcement of the service: a title, a rich text and a PNG picture
// (base64, without any "data:" prefix), with its display time in seconds.
class AdvertisementAnnouncement
{
public:
    static const QString JSONKEY_ID;
    static const QString JSONKEY_TITLE;
    static const QString JSONKEY_IMAGE_BASE64;
    static const QString JSONKEY_TEXT;
    static const QString JSONKEY_TIMEOUT;
    static const QString JSONKEY_IMAGE_WIDTH;
    static const QString JSONKEY_IMAGE_HEIGHT;
    // Cut off the front of an image text, in exactly this case.
    static const QString IMAGE_DATA_PREFIX;

    AdvertisementAnnouncement() = default;
    AdvertisementAnnouncement(qint64 id, const QString& title, const QString& image, const QString& text,
                              qint64 timeout, int imageWidth, int imageHeight);

    qint64 getId() const { return m_id; }
    QString getTitle() const { return m_title; }
    QString getImageBase64() const { return m_image; }
    QString getText() const { return m_text; }
    qint64 getTimeout() const { return m_timeout; }
    int getImageWidth() const { return m_imageWidth; }
    int getImageHeigth() const { return m_imageHeight; }

    // The form inside a front-end message: every value a JSON string.
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException("Json malformed") when a key is missing.
    static AdvertisementAnnouncement fromJsonMessage(const QJsonObject& json);

    bool operator==(const AdvertisementAnnouncement& other) const = default;

private:
    qint64 m_id = 0;
    QString m_title;
    QString m_image;
    QString m_text;
    qint64 m_timeout = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
