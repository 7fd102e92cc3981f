#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QObject>

// Frames an encoded message: compact JSON, then the end byte. The JSON
// writer escapes every control character inside strings, so the end byte
// never occurs inside a frame's text.
class JsonProtoMessageSender : public QObject
{
    Q_OBJECT

public:
    explicit JsonProtoMessageSender(QObject* parent = nullptr);

    static const char FINAL_CHAR;

signals:
    // Once per encoded message, with the whole frame.
    void sendQByteArraySignal(const QByteArray& frame);

protected:
    void sendJsonDocument(const QJsonDocument& document);
};
