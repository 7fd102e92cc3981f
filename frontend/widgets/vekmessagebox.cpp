#include "vekmessagebox.h"

#include <QCloseEvent>
#include <QDebug>

VekMessageBox::VekMessageBox(QWidget* parent, QMessageBox::StandardButton closeResult)
    : QMessageBox(parent)
    , m_closeResult(closeResult)
{
}

void VekMessageBox::closeEvent(QCloseEvent* event)
{
    // QMessageBox would refuse the close without an escape button; the
    // close result stands in for one.
    setResult(m_closeResult);
    qDebug().nospace() << "VekMessageBox CloseEvent. Result set to: " << m_closeResult;
    emit finished(m_closeResult);
    event->accept();
}
