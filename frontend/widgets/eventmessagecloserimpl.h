#pragma once

#include "frontend/widgets/eventmessagecloser.h"

#include <QHash>

// Keeps every registered box until its message is dismissed (which closes
// it) or the closer goes away. A box the user closed stays registered: the
// back end may still dismiss its id, which then does nothing visible.
class EventMessageCloserImpl : public EventMessageCloser
{
public:
    EventMessageCloserImpl() = default;
    ~EventMessageCloserImpl() override = default;

    // A second box under the same id replaces the first in the registry.
    void registerMessageBox(quint64 messageId, QSharedPointer<QMessageBox> box) override;
    // Unknown ids, and ids dismissed before, are ignored.
    void closeMessageBox(quint64 messageId) override;

    int registeredCount() const { return int(m_boxes.size()); }

private:
    QHash<quint64, QSharedPointer<QMessageBox>> m_boxes;
};
