#include "graybackgroundwidget.h"

#include <QPainter>
#include <QStyleOption>

void GrayBackgroundWidget::paintEvent(QPaintEvent*)
{
    // A QWidget subclass draws no style-sheet background unless it asks
    // its style for the widget primitive itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
