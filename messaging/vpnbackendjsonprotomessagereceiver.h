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
    void msgReceived(const JsonBackendMessage& message) override;

    static const int MAX_BUFFER_LENGTH;

signals:
    void closeConnectionSignal();

private:
    // False for a type name that is not in the table.
    bool dispatch(const JsonBackendMessage& message);

    VpnBackend& m_backend;
    BackendMessageFactory& m_factory;
};
