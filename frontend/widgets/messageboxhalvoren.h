#pragma once

#include "frontend/widgets/messageboxfactory.h"

// The product-styled factory: title "Halvoren", the product's window icon,
// the four icon pictures at 30 x 30 and the theme's style sheet.
class MessageBoxHalvoren : public MessageBoxFactory
{
public:
    MessageBoxHalvoren();

    void decorateMessageBox(QSharedPointer<QMessageBox> box) override;
    void setMessageBoxIcon(QSharedPointer<QMessageBox> box, int iconType) override;

    static const QSize ICON_SIZE;

private:
    void loadPictures();

    bool m_picturesLoaded = false;
};
