/*
 * Keeps one picture and draws it scaled and centred in the item each time Qt Quick asks for a
 * repaint.
 */
#include "qmlimagecustom.h"

#include <QPainter>

QmlImageCustom::QmlImageCustom(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

QPixmap QmlImageCustom::image() const
{
    return m_image;
}

void QmlImageCustom::setImage(QPixmap image)
{
    m_image = image;
    update();
    emit imageChanged();
}

void QmlImageCustom::paint(QPainter* painter)
{
    if (m_image.isNull())
        return;
    const QRectF bounds = boundingRect();
    // A 200x100 picture in a 100x100 item becomes 100x50 and is drawn at (1, 26), since its
    // whole-pixel centre is (49, 24).
    const QPixmap scaled = m_image.scaled(int(bounds.width()), int(bounds.height()), Qt::KeepAspectRatio,
                                          Qt::SmoothTransformation);
    if (scaled.isNull())
        return;
    // The scaled picture's centre in whole pixels, as QRect::center gives it.
    QPointF position = bounds.center() - QPointF(scaled.rect().center());
    if (position.x() < 0)
        position.setX(0);
    if (position.y() < 0)
        position.setY(0);
    painter->drawPixmap(position, scaled);
}
