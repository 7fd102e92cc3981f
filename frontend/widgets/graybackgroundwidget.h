#pragma once

#include <QWidget>

// A plain widget that style sheets can give a background, border and
// margin (mainwindow.qss selects it by class name).
class GrayBackgroundWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
