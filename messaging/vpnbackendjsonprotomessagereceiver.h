#pragma once

#include "messaging/jsonbackendmessage.h"
#include "messaging/jsonprotomessagereceiver.h"

#include <QObject>

class BackendMessageFactory;
class VpnBackend;

// The back-end side of an encoding transport: turns frames from the front
// ends back into VpnBackend calls. Whatever goes wrong with one message
// closes the connection; the back end never sees the exception.
class VpnBackendJsonProtoMessageReceiver : public QObject, public JsonProtoMessageReceiver<JsonBackendMessage>
{
    Q_OBJECT

public:
    VpnBackendJsonProtoMessageReceiver(VpnBackend& backend, int maxBufferLength, BackendMessageFactory& factory);

    void closeConnection() override;

    static const int MAX_BUFFER_LENGTH;

signals:
    void closeConnectionSignal();

private:
    bool dispatch(const JsonBackendMessage& message) override;

    VpnBackend& m_backend;
    BackendMessageFactory& m_factory;
};
