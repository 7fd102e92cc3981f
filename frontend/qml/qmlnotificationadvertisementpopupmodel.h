#pragma once

#include "frontend/qml/qmladvertisementpopupbase.h"

class AdvertisementMessage;

// The pop-up of an announcement without a picture: the service's logo,
// title and text, 400 x 100.
class QmlNotificationAdvertisementPopUpModel : public QmlAdvertisementPopUpBase
{
    Q_OBJECT
    Q_PROPERTY(QString adsTitle READ getAdsTitle WRITE setAdsTitle NOTIFY adsTitleChanged)
    Q_PROPERTY(QString adsText READ getAdsText WRITE setAdsText NOTIFY adsTextChanged)

public:
    explicit QmlNotificationAdvertisementPopUpModel(QObject* parent = nullptr);

    // Ignores an announcement with a picture.
    void setAdvertisementMessage(const AdvertisementMessage& message);

    QString getAdsTitle() const { return m_title; }
    void setAdsTitle(const QString& title);
    QString getAdsText() const { return m_text; }
    void setAdsText(const QString& text);

    static const QUrl popupQmlUrl;
    static const QUrl LOGO;

private:
    QString m_title;
    QString m_text;
};
