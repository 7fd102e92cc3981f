/*
 * Sets the accept flag of mouse and wheel events: an accepted event ends here, an ignored one is
 * offered to the parent. Double clicks are ignored whatever m_blocking holds.
 */
#include "mouseeventblockingwidget.h"

#include <QMouseEvent>
#include <QWheelEvent>

void MouseEventBlockingWidget::mousePressEvent(QMouseEvent* event)
{
    event->setAccepted(m_blocking);
}

void MouseEventBlockingWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(m_blocking);
}

void MouseEventBlockingWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->setAccepted(m_blocking);
}

void MouseEventBlockingWidget::wheelEvent(QWheelEvent* event)
{
    event->setAccepted(m_blocking);
}

void MouseEventBlockingWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}
