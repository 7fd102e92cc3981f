#pragma once

#include <QJsonObject>
#include <QString>

// The banner line the service shows while a tunnel is connected; the time-out
// is its display time in seconds (0: no automatic hiding).
class AdvertisementBanner
{
public:
    static const QString JSONKEY_ID;
    static const QString JSONKEY_TEXT;
    static const QString JSONKEY_TIMEOUT;

    AdvertisementBanner() = default;
    AdvertisementBanner(qint64 id, const QString& text, qint64 timeout);

    qint64 getId() const { return m_id; }
    QString getText() const { return m_text; }
    qint64 getTimeout() const { return m_timeout; }

    // The form inside a front-end message: every value a JSON string.
    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException("Json malformed") when a key is missing.
    static AdvertisementBanner fromJsonMessage(const QJsonObject& json);

    bool operator==(const AdvertisementBanner& other) const = default;

private:
    qint64 m_id = 0;
    QString m_text;
    qint64 m_timeout = 0;
};
