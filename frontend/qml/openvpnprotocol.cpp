/*
 * Stores the entry's text and its ConnectVia pointer unchanged.
 */
#include "openvpnprotocol.h"

OpenVpnProtocol::OpenVpnProtocol(QString text, ConnectVia* protocol)
    : m_text(std::move(text))
    , m_protocol(protocol)
{
}
