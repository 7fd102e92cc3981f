/*
 * Shows an announcement that consists of a picture alone, in a window sized to that picture. The
 * size is applied first, then the picture is written, and only then does the base class show the
 * window.
 */
#include "qmlfullimageadvertisementpopupmodel.h"

#include "messaging/advertisementmessage.h"

#include <QDebug>

const QUrl QmlFullImageAdvertisementPopUpModel::popupQmlUrl(
    QStringLiteral("qrc:qml/QmlFullImageAdvertisementPopUp.qml"));

QmlFullImageAdvertisementPopUpModel::QmlFullImageAdvertisementPopUpModel(QObject* parent)
    : QmlAdvertisementPopUpBase(parent, QPoint(0, 0))
{
    load(QStringLiteral("qmlFullImageAdvertisementPopUpModel"), popupQmlUrl);
}

void QmlFullImageAdvertisementPopUpModel::setAdvertisementMessage(const AdvertisementMessage& message)
{
    const AdvertisementAnnouncement announcement = message.getAnnouncement();
    if (announcement.getImageBase64().isEmpty())
        return;
    const int width = announcement.getImageWidth();
    const int height = announcement.getImageHeigth();
    // A size such as 0 x 300 is only logged; the picture is still shown, without resizing the
    // window.
    if (width < 1 || height < 1) {
        qDebug().noquote() << QStringLiteral("QmlFullImageAdvertisementPopUpModel::advertisement - Image Width: %1 - "
                                             "ImageHeight: %2")
                                  .arg(width)
                                  .arg(height);
    } else {
        placeWindow(QSize(width, height));
    }
    writePicture(announcement.getImageBase64());
    // No texts to fill in, so the callback is an empty std::function.
    showAnnouncement(announcement, nullptr);
}
