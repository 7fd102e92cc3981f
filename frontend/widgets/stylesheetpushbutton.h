#pragma once

#include <QPushButton>

// A push button that style sheets select by class name (mainwindow.qss).
class StyleSheetPushButton : public QPushButton
{
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};
