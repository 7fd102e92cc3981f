/*
 * Emits clicked() on the press, not the release, and shows markup literally.
 */
#include "clickablelabel.h"

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ClickableLabel::mousePressEvent(QMouseEvent*)
{
    emit clicked();
}
