#pragma once

#include "frontend/qml/qmladvertisementpopupbase.h"

class AdvertisementMessage;

// The plain announcement pop-up: picture, title and text, 200 x 350. The
// main-window controller creates it but hands it no announcement.
class QmlAdvertisementPopUpModel : public QmlAdvertisementPopUpBase
{
    Q_OBJECT
    Q_PROPERTY(QString adsTitle READ getAdsTitle WRITE setAdsTitle NOTIFY adsTitleChanged)
    Q_PROPERTY(QString adsText READ getAdsText WRITE setAdsText NOTIFY adsTextChanged)

public:
    explicit QmlAdvertisementPopUpModel(QObject* parent = nullptr);

    void setAdvertisementMessage(const AdvertisementMessage& message);

    QString getAdsTitle() const { return m_title; }
    void setAdsTitle(const QString& title);
    QString getAdsText() const { return m_text; }
    void setAdsText(const QString& text);

    static const QUrl popupQmlUrl;

private:
    QString m_title;
    QString m_text;
};
