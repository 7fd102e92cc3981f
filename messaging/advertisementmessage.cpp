/*
 * Carries a banner and an announcement in one front-end message. The base fields share the top
 * level of the JSON object with two keys, each holding a nested object. Reading mirrors writing:
 * the base is parsed from the whole object and the two parts from their own.
 */
#include "advertisementmessage.h"

#include "model/jsonmessageexception.h"

const QString AdvertisementMessage::JSONKEY_BANNER = QStringLiteral("banner");
const QString AdvertisementMessage::JSONKEY_ANNOUNCEMENT = QStringLiteral("announcement");

AdvertisementMessage::AdvertisementMessage(QSharedPointer<ConnectionParameters> parameters,
                                           const AdvertisementBanner& banner,
                                           const AdvertisementAnnouncement& announcement)
    : VpnFrontendMessage(std::move(parameters))
    , m_banner(banner)
    , m_announcement(announcement)
{
}

// Lets fromJsonMessage build on a base that is already parsed, without taking it apart again.
AdvertisementMessage::AdvertisementMessage(const VpnFrontendMessage& base, const AdvertisementBanner& banner,
                                           const AdvertisementAnnouncement& announcement)
    : VpnFrontendMessage(base)
    , m_banner(banner)
    , m_announcement(announcement)
{
}

AdvertisementMessage AdvertisementMessage::GetAdvertisementMessage(QSharedPointer<ConnectionParameters> parameters,
                                                                   const AdvertisementBanner& banner,
                                                                   const AdvertisementAnnouncement& announcement)
{
    return AdvertisementMessage(std::move(parameters), banner, announcement);
}

QJsonObject AdvertisementMessage::toJsonMessage() const
{
    QJsonObject json;
    // The base writes its fields straight into this object, so its keys must differ from the two
    // below, whose insert would replace an equal one.
    VpnFrontendMessage::toJsonMessage(json);
    json.insert(JSONKEY_BANNER, m_banner.toJsonMessage());
    json.insert(JSONKEY_ANNOUNCEMENT, m_announcement.toJsonMessage());
    return json;
}

AdvertisementMessage AdvertisementMessage::fromJsonMessage(const QJsonObject& json,
                                                           const FrontendMessageFactory& factory)
{
    if (!json.contains(JSONKEY_BANNER) || !json.contains(JSONKEY_ANNOUNCEMENT)) {
        throw JsonMessageException();
    }
    const VpnFrontendMessage base = VpnFrontendMessage::fromJsonMessage(json, factory);
    // A key whose value is no object passes the check above; toObject() then gives an empty
    // object, and the part's own reader has to judge it.
    const AdvertisementBanner banner = AdvertisementBanner::fromJsonMessage(json.value(JSONKEY_BANNER).toObject());
    const AdvertisementAnnouncement announcement
        = AdvertisementAnnouncement::fromJsonMessage(json.value(JSONKEY_ANNOUNCEMENT).toObject());
    return AdvertisementMessage(base, banner, announcement);
}
