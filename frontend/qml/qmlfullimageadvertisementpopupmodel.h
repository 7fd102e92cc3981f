#pragma once

#include "frontend/qml/qmladvertisementpopupbase.h"

class AdvertisementMessage;

// The pop-up of an announcement that carries a picture: the picture alone,
// the window resized to it.
class QmlFullImageAdvertisementPopUpModel : public QmlAdvertisementPopUpBase
{
    Q_OBJECT

public:
    explicit QmlFullImageAdvertisementPopUpModel(QObject* parent = nullptr);

    // Ignores an announcement without a picture.
    void setAdvertisementMessage(const AdvertisementMessage& message);

    static const QUrl popupQmlUrl;
};
