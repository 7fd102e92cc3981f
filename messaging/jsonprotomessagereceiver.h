#pragma once

#include "messaging/receivedmessagefailure.h"
#include "model/jsonmessageexception.h"

#include <QByteArray>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

#include <exception>
#include <optional>

// Cuts a byte stream into frames, each ended by the byte 3, and hands every
// envelope on. Accepts any cut of the stream; bounded by maxBufferLength.
// T is JsonBackendMessage or JsonFrontendMessage. Whatever goes wrong with
// one message closes the connection.
template<typename T>
class JsonProtoMessageReceiver
{
public:
    // Asks the transport to close the connection; the receiver itself goes
    // on reading whatever it is still given.
    virtual void closeConnection() = 0;
    // Hands one message on; a message of an unknown type, or one whose
    // reading or operation throws, closes the connection.
    virtual void msgReceived(const T& message);

    // Every chunk of bytes that arrives, in arrival order.
    void dataReceived(const QByteArray& data);

protected:
    explicit JsonProtoMessageReceiver(int maxBufferLength)
        : maxBufferLength(maxBufferLength)
    {
    }
    // Never deleted through this base.
    ~JsonProtoMessageReceiver() = default;

    // Makes the call the message names; false for a type name that is not in
    // the table.
    virtual bool dispatch(const T& message) = 0;

    int maxBufferLength;
    QByteArray buffer;
};

template<typename T>
void JsonProtoMessageReceiver<T>::msgReceived(const T& message)
{
    bool known = false;
    try {
        known = dispatch(message);
    } catch (const std::exception& e) {
        // Not only the readers' exceptions: one thrown by the receiving end's
        // own operation must not reach the transport either (on the back end
        // it would end the process with routes and DNS changed).
        ReceivedMessageFailure::log(e);
        closeConnection();
        return;
    }
    if (!known) {
        qDebug() << "Warning: unknown message received.";
        closeConnection();
    }
}

template<typename T>
void JsonProtoMessageReceiver<T>::dataReceived(const QByteArray& data)
{
    // A chunk that would take the buffer past its limit is dropped whole.
    if (qint64(buffer.size()) + qint64(data.size()) > qint64(maxBufferLength)) {
        closeConnection();
        return;
    }
    buffer.append(data);

    qsizetype end;
    while ((end = buffer.indexOf(char(3))) >= 0) {
        if (end == 0) {
            // An empty frame carries nothing; skip it so it holds up nothing.
            buffer.remove(0, 1);
            continue;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(buffer.left(end), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            qDebug() << "Warning, Json could not be parsed, closing connection. Error: " << int(parseError.error)
                     << ", error description:" << parseError.errorString();
            // The frame stays at the head of the buffer.
            closeConnection();
            return;
        }
        // Consumed before it is handled: handling may hand this receiver
        // more bytes before it returns.
        buffer.remove(0, end + 1);
        std::optional<T> message;
        try {
            message.emplace(T::fromJsonDocument(document));
        } catch (const JsonMessageException& e) {
            qDebug() << "Warning, Json error, closing connection. Error: " << e.message();
            closeConnection();
            return;
        }
        msgReceived(*message);
    }
}
