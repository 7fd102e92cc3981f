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

    static const int MAX_BUFFER_LENGTH;

signals:
    void closeConnectionSignal();

private:
    bool dispatch(const JsonFrontendMessage& message) override;

    VpnFrontend& m_frontend;
    FrontendMessageFactory& m_factory;
};
