#pragma once

#include <QMessageBox>
#include <QSharedPointer>
#include <QtGlobal>

// Where a message box that shows a back-end message is registered, so that
// the back end can close it again by dismissing the message's id.
class EventMessageCloser
{
public:
    virtual ~EventMessageCloser() = default;
    virtual void registerMessageBox(quint64 messageId, QSharedPointer<QMessageBox> box) = 0;
    virtual void closeMessageBox(quint64 messageId) = 0;
};
