/*
 * Stores the entry's text and its ConnectVia pointer as given.
 */
#include "openconnectprotocol.h"

OpenConnectProtocol::OpenConnectProtocol(QString text, ConnectVia* protocol)
    : m_text(std::move(text))
    , m_protocol(protocol)
{
}
