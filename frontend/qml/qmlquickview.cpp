#include "qmlquickview.h"

#include <QEvent>

QmlQuickView::QmlQuickView()
    : QQuickView(static_cast<QWindow*>(nullptr))
{
}

QmlQuickView::QmlQuickView(const QUrl& source)
    : QQuickView(source, static_cast<QWindow*>(nullptr))
{
}

bool QmlQuickView::event(QEvent* event)
{
    // Refused before QQuickWindow sees it, so closing() carries an
    // unaccepted event and the window stays.
    if (event->type() == QEvent::Close)
        event->setAccepted(false);
    return QQuickWindow::event(event);
}
