/*
 * Shows announcements that carry no picture. A message comes in through setAdvertisementMessage,
 * which sets the logo and passes the base class a callback that fills in title and text, and the
 * setters then notify the QML bindings.
 */
#include "qmlnotificationadvertisementpopupmodel.h"

#include "messaging/advertisementmessage.h"

#include <QDebug>

const QUrl QmlNotificationAdvertisementPopUpModel::popupQmlUrl(
    QStringLiteral("qrc:qml/QmlNotificationAdvertisementPopUp.qml"));
const QUrl QmlNotificationAdvertisementPopUpModel::LOGO(QStringLiteral("qrc:images/advertisementbannerlogo.png"));

QmlNotificationAdvertisementPopUpModel::QmlNotificationAdvertisementPopUpModel(QObject* parent)
    : QmlAdvertisementPopUpBase(parent, QPoint(20, 100))
{
    load(QStringLiteral("qmlNotificationAdvertisementPopUpModel"), popupQmlUrl);
}

void QmlNotificationAdvertisementPopUpModel::setAdsTitle(const QString& title)
{
    // An unchanged title sends no signal, so the bindings are not evaluated again for nothing.
    if (m_title == title)
        return;
    m_title = title;
    emit adsTitleChanged();
}

void QmlNotificationAdvertisementPopUpModel::setAdsText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit adsTextChanged();
}

void QmlNotificationAdvertisementPopUpModel::setAdvertisementMessage(const AdvertisementMessage& message)
{
    const AdvertisementAnnouncement announcement = message.getAnnouncement();
    // Leaves before anything is touched, so the logo, title and text already set stay as they are.
    if (!announcement.getImageBase64().isEmpty())
        return;
    qDebug().noquote() << "QmlNotificationAdvertisementPopUpModel::advertisement - Announcement Title: "
                              + announcement.getTitle();
    qDebug().noquote() << "QmlNotificationAdvertisementPopUpModel::advertisement - Announcement Text: "
                              + announcement.getText();
    setImageSource(LOGO);
    // The announcement is captured by value, so the callback does not depend on this local
    // variable. It also captures this, so it must not run once the model is gone.
    showAnnouncement(announcement, [this, announcement] {
        setAdsTitle(announcement.getTitle());
        setAdsText(announcement.getText());
    });
}
