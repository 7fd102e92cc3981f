/*
 * Silences Qt's logging while an instance lives by replacing the process-wide message handler.
 */
#include "nullmessagehandler.h"

#include <QDebug>

NullMessageHandler::NullMessageHandler()
{
    // Logged before the switch, so the handler still in force receives it.
    qDebug() << "NullMessageHandler: no log supported";
    qInstallMessageHandler(&NullMessageHandler::nullMessageHandler);
}

NullMessageHandler::~NullMessageHandler()
{
    qDebug() << "NullMessageHandler: back to previous log message handler";
    qInstallMessageHandler(nullptr);
}

void NullMessageHandler::nullMessageHandler(QtMsgType, const QMessageLogContext&, const QString&)
{
}
