/*
 * Serialises each document into one frame and emits it for a transport to write.
 */
#include "jsonprotomessagesender.h"

const char JsonProtoMessageSender::FINAL_CHAR = 3;

JsonProtoMessageSender::JsonProtoMessageSender(QObject* parent)
    : QObject(parent)
{
}

void JsonProtoMessageSender::sendJsonDocument(const QJsonDocument& document)
{
    QByteArray frame = document.toJson(QJsonDocument::Compact);
    // The receiver parses nothing until this byte arrives.
    frame.append(FINAL_CHAR);
    emit sendQByteArraySignal(frame);
}
