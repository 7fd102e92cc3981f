#pragma once

#include <QPixmap>
#include <QQuickPaintedItem>

// A QML item that paints a picture handed over by a model (the white-label
// logo), scaled to fit with its proportions kept and centred. Registered
// for QML as "QmlImageCustom" of the module "VekCustom" 1.0.
class QmlImageCustom : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QPixmap image READ image WRITE setImage NOTIFY imageChanged)

public:
    explicit QmlImageCustom(QQuickItem* parent = nullptr);

    QPixmap image() const;
    Q_INVOKABLE void setImage(QPixmap image);

    void paint(QPainter* painter) override;

signals:
    void imageChanged();

private:
    QPixmap m_image;
};
