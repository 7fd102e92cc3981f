#pragma once

#include <QWidget>

// While blocking, mouse presses, releases, moves and wheel turns end at this
// widget; otherwise they travel on to its parent. Double clicks always
// travel on. Blocks from construction.
class MouseEventBlockingWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool isBlocking() const { return m_blocking; }
    void setBlocking(bool blocking) { m_blocking = blocking; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // QWidget would hand a double click to mousePressEvent, which blocks.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_blocking = true;
};
