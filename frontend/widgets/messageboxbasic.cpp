/*
 * Gives a box a fixed window title and nothing more.
 */
#include "messageboxbasic.h"

MessageBoxBasic::MessageBoxBasic()
{
    m_title = QStringLiteral("MessageBox");
}

void MessageBoxBasic::decorateMessageBox(QSharedPointer<QMessageBox> box)
{
    box->setWindowTitle(m_title);
}
