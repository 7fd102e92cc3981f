/*
 * Turns an announcement message into the title, text and picture that the shared pop-up window
 * displays. The constructor only names the QML file and context property; each message then goes
 * through the base class, which stores its id, runs the callback that fills in the texts, and
 * shows the window.
 */
#include "qmladvertisementpopupmodel.h"

#include "messaging/advertisementmessage.h"

#include <QDebug>

const QUrl QmlAdvertisementPopUpModel::popupQmlUrl(QStringLiteral("qrc:qml/QmlAdvertisementPopUp.qml"));

QmlAdvertisementPopUpModel::QmlAdvertisementPopUpModel(QObject* parent)
    : QmlAdvertisementPopUpBase(parent, QPoint(0, 0))
{
    load(QStringLiteral("qmlAdvertisementPopUpModel"), popupQmlUrl);
}

void QmlAdvertisementPopUpModel::setAdsTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit adsTitleChanged();
}

void QmlAdvertisementPopUpModel::setAdsText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit adsTextChanged();
}

void QmlAdvertisementPopUpModel::setAdvertisementMessage(const AdvertisementMessage& message)
{
    const AdvertisementAnnouncement announcement = message.getAnnouncement();
    qDebug().noquote() << "QmlAdvertisementPopUpModel::advertisement - Announcement Title: " + announcement.getTitle();
    qDebug().noquote() << "QmlAdvertisementPopUpModel::advertisement - Announcement Text: " + announcement.getText();
    writePicture(announcement.getImageBase64());
    // The lambda captures its own copy of the announcement, so it does not depend on the local
    // variable.
    showAnnouncement(announcement, [this, announcement] {
        setAdsTitle(announcement.getTitle());
        setAdsText(announcement.getText());
    });
}
