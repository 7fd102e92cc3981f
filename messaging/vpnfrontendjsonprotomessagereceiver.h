#pragma once

#include "messaging/jsonfrontendmessage.h"
#include "messaging/jsonprotomessagereceiver.h"

#include <QObject>

class FrontendMessageFactory;
class VpnFrontend;

// The front-end side of an encoding transport: turns frames from the back
// end back into VpnFrontend calls. Whatever goes wrong with one message
// closes the connection.
class VpnFrontendJsonProtoMessageReceiver : public QObject, public JsonProtoMessageReceiver<JsonFrontendMessage>
{
    Q_OBJECT

public:
    VpnFrontendJsonProtoMessageReceiver(VpnFrontend& frontend, int maxBufferLength, FrontendMessageFactory& factory);

    void closeConnection() override;
    void msgReceived(const JsonFrontendMessage& message) override;

    static const int MAX_BUFFER_LENGTH;

signals:
    void closeConnectionSignal();

private:
    // False for a type name that is not in the table.
    bool dispatch(const JsonFrontendMessage& message);

    VpnFrontend& m_frontend;
    FrontendMessageFactory& m_factory;
};
