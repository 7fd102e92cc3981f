#include "eventmessagecloserimpl.h"

void EventMessageCloserImpl::registerMessageBox(quint64 messageId, QSharedPointer<QMessageBox> box)
{
    m_boxes.insert(messageId, box);
}

void EventMessageCloserImpl::closeMessageBox(quint64 messageId)
{
    // Out of the registry first: closing runs the box's handlers, which may
    // register or dismiss again.
    const QSharedPointer<QMessageBox> box = m_boxes.take(messageId);
    if (box)
        box->close();
}
