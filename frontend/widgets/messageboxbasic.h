#pragma once

#include "frontend/widgets/messageboxfactory.h"

// The plain fallback before the application installs its factory: title
// "MessageBox", no icon pictures, no style sheet.
class MessageBoxBasic : public MessageBoxFactory
{
public:
    MessageBoxBasic();

    void decorateMessageBox(QSharedPointer<QMessageBox> box) override;
    void setMessageBoxIcon(QSharedPointer<QMessageBox>, int) override {}
};
