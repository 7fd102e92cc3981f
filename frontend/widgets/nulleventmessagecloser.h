#pragma once

#include "frontend/widgets/eventmessagecloser.h"

// For boxes that no back-end message can dismiss: keeps nothing.
class NullEventMessageCloser : public EventMessageCloser
{
public:
    void registerMessageBox(quint64, QSharedPointer<QMessageBox>) override {}
    void closeMessageBox(quint64) override {}
};
