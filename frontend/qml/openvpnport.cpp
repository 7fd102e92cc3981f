/*
 * Moves the text and the offers into the entry.
 */
#include "openvpnport.h"

OpenVpnPort::OpenVpnPort(QString text, ComboBoxConfigCipher port)
    : m_text(std::move(text))
    , m_port(std::move(port))
{
}
