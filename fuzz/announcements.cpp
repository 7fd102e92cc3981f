// The announcement service's body: a banner and an announcement with its
// embedded image. What the reader accepts survives the message that carries
// it to the front end unchanged, and the image decodes or is refused
// without harm.

#include "support/appfuzz.h"
#include "web/advertisementannouncement.h"
#include "web/advertisementbanner.h"
#include "web/advertisementsloader.h"
#include "web/advertisementsloaderexception.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QJsonObject json = QJsonDocument::fromJson(Fuzz::bytes(data, size)).object();
    try {
        const AdvertisementBanner banner = AdvertisementsLoader::parseBanner(json.value(QStringLiteral("banner")).toObject());
        const QJsonObject message = banner.toJsonMessage();
        FUZZ_CHECK(AdvertisementBanner::fromJsonMessage(message).toJsonMessage() == message, "banner message");
    } catch (const AdvertisementsLoaderException&) {
    }
    try {
        const AdvertisementAnnouncement announcement
            = AdvertisementsLoader::parseAnnouncement(json.value(QStringLiteral("announcement")).toObject());
        const QJsonObject message = announcement.toJsonMessage();
        FUZZ_CHECK(AdvertisementAnnouncement::fromJsonMessage(message).toJsonMessage() == message,
                   "announcement message");
        QByteArray image = QByteArray::fromBase64(announcement.getImageBase64().toLatin1());
        QBuffer buffer(&image);
        QImageReader reader(&buffer);
        reader.setAllocationLimit(64);
        const QImage decoded = reader.read();
        if (!decoded.isNull())
            FUZZ_CHECK(decoded.width() > 0 && decoded.height() > 0, "an empty image");
    } catch (const AdvertisementsLoaderException&) {
    }
    return 0;
}
