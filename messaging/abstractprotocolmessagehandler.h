#pragma once

#include <QString>

// One side of the single-instance line protocol: what to say when a link
// comes up, when it is refused, and how to take a line from the other side.
// The six lines are static members here, so both sides spell them alike.
class AbstractProtocolMessageHandler
{
public:
    virtual void makeHandShake() = 0;
    virtual void connectionRefused() = 0;
    virtual void messageHandler(const QString& message) = 0;
    virtual ~AbstractProtocolMessageHandler() {}

    static const QString HELLO_FROM_CLIENT;
    static const QString HELLO_FROM_SERVER;
    static const QString FIRST_INSTANCE;
    static const QString SHUTDOWN_MULTIPLE_INSTANCES;
    static const QString BYE;
    static const QString GET_VISIBILITY;
};
