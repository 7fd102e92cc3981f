#pragma once

#include <QQuickView>

// The main window's visible top-level view. It never closes itself on a
// close request: it only emits closing(), and its owner decides what
// closing means.
class QmlQuickView : public QQuickView
{
    Q_OBJECT

public:
    QmlQuickView();
    explicit QmlQuickView(const QUrl& source);

protected:
    bool event(QEvent* event) override;
};
