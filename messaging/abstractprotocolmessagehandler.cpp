/*
 * Gives the protocol lines their text, each starting with ">". This text is what crosses the link,
 * so two builds that are to talk to each other must agree on it.
 */
#include "abstractprotocolmessagehandler.h"

const QString AbstractProtocolMessageHandler::HELLO_FROM_CLIENT = QStringLiteral(">HELLO FROM CLIENT");
const QString AbstractProtocolMessageHandler::HELLO_FROM_SERVER = QStringLiteral(">HELLO FROM SERVER");
const QString AbstractProtocolMessageHandler::FIRST_INSTANCE = QStringLiteral(">FIRST_INSTANCE");
const QString AbstractProtocolMessageHandler::SHUTDOWN_MULTIPLE_INSTANCES
    = QStringLiteral(">SHUTDOWN_MULTIPLE_INSTANCES");
const QString AbstractProtocolMessageHandler::BYE = QStringLiteral(">BYE");
const QString AbstractProtocolMessageHandler::GET_VISIBILITY = QStringLiteral(">GET_VISIBILITY");
