/*
 * Asks the server whether this process is the first instance and waits for the reply. The hello
 * goes out through makeHandShake(); replies come in through messageHandler() or
 * connectionRefused(), which store the verdict and call answered(). That sets a flag and ends a
 * running wait, so an answer that arrives before isFirstInstance() is called still counts.
 */
#include "clientsimpleprotocolmessagehandler.h"

#include "messaging/vpnbackendabstractclient.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

const int ClientSimpleProtocolMessageHandler::ANSWER_TIMEOUT_MSEC = 5000;

ClientSimpleProtocolMessageHandler::ClientSimpleProtocolMessageHandler(VpnBackendAbstractClient& client)
    : m_client(client)
{
}

void ClientSimpleProtocolMessageHandler::makeHandShake()
{
    m_client.sendToServer(HELLO_FROM_CLIENT);
}

// A refusal is an answer too: it means "not the first", whereas silence leaves the default of
// true.
void ClientSimpleProtocolMessageHandler::connectionRefused()
{
    m_firstInstance = false;
    answered();
}

void ClientSimpleProtocolMessageHandler::messageHandler(const QString& message)
{
    qDebug().noquote() << "Message from server:" << message;
    // Matching by prefix ignores text after the keyword; a message with neither keyword leaves the
    // wait running.
    if (message.startsWith(FIRST_INSTANCE)) {
        qDebug() << "First Instance - proceeding...";
        m_firstInstance = true;
        answered();
    } else if (message.startsWith(SHUTDOWN_MULTIPLE_INSTANCES)) {
        m_firstInstance = false;
        answered();
    }
}

void ClientSimpleProtocolMessageHandler::setFirstInstance(bool firstInstance)
{
    m_firstInstance = firstInstance;
    answered();
}

bool ClientSimpleProtocolMessageHandler::isFirstInstance()
{
    if (!m_answered) {
        // An event loop, not a sleep: the answer ends the wait at once.
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        timeout.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(ANSWER_TIMEOUT_MSEC);
        m_waitLoop = &loop;
        loop.exec();
        // The loop lives on this stack frame, so a late answer must not find a pointer to it.
        m_waitLoop = nullptr;
    }
    if (!m_answered) {
        qDebug() << "Warning: First Instance Message not received";
    }
    return m_firstInstance;
}

void ClientSimpleProtocolMessageHandler::answered()
{
    m_answered = true;
    if (m_waitLoop != nullptr) {
        m_waitLoop->quit();
    }
}
