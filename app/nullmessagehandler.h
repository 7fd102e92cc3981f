#pragma once

#include "app/abstractmessagehandler.h"

#include <QtGlobal>

// Drops every message (the "None" log option). Destroying it gives Qt's
// default output back.
class NullMessageHandler : public AbstractMessageHandler
{
public:
    NullMessageHandler();
    ~NullMessageHandler() override;

    static void nullMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
