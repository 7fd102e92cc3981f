#pragma once

#include "messaging/vpnfrontendmessage.h"
#include "web/advertisementannouncement.h"
#include "web/advertisementbanner.h"

// A banner and an announcement of the service, for the front ends to show.
class AdvertisementMessage : public VpnFrontendMessage
{
public:
    AdvertisementMessage(QSharedPointer<ConnectionParameters> parameters, const AdvertisementBanner& banner,
                         const AdvertisementAnnouncement& announcement);
    AdvertisementMessage(const VpnFrontendMessage& base, const AdvertisementBanner& banner,
                         const AdvertisementAnnouncement& announcement);

    static AdvertisementMessage GetAdvertisementMessage(QSharedPointer<ConnectionParameters> parameters,
                                                        const AdvertisementBanner& banner,
                                                        const AdvertisementAnnouncement& announcement);

    AdvertisementBanner getBanner() const { return m_banner; }
    AdvertisementAnnouncement getAnnouncement() const { return m_announcement; }

    QJsonObject toJsonMessage() const;
    // Throws JsonMessageException for a missing key or a bad id, here or in
    // the banner or the announcement.
    static AdvertisementMessage fromJsonMessage(const QJsonObject& json, const FrontendMessageFactory& factory);

    static const QString JSONKEY_BANNER;
    static const QString JSONKEY_ANNOUNCEMENT;

private:
    AdvertisementBanner m_banner;
    AdvertisementAnnouncement m_announcement;
};
