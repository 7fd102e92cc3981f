#pragma once

#include "messaging/abstractprotocolmessagehandler.h"

class QEventLoop;
class VpnBackendAbstractClient;

// The own client's side of the line protocol: it says hello and learns
// whether this is the first instance.
class ClientSimpleProtocolMessageHandler : public AbstractProtocolMessageHandler
{
public:
    explicit ClientSimpleProtocolMessageHandler(VpnBackendAbstractClient& client);

    void makeHandShake() override;
    void connectionRefused() override;
    void messageHandler(const QString& message) override;

    void setFirstInstance(bool firstInstance);
    // Waits up to ANSWER_TIMEOUT_MSEC for the server's answer while the
    // thread's events keep moving (the own server may be the one to
    // answer). Without an answer the instance counts as the first.
    bool isFirstInstance();

    static const int ANSWER_TIMEOUT_MSEC;

private:
    void answered();

    VpnBackendAbstractClient& m_client;
    bool m_firstInstance = true;
    bool m_answered = false;
    QEventLoop* m_waitLoop = nullptr;
};
