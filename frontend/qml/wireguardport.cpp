/*
 * Holds one port number, 1443 unless the caller gives another.
 */
#include "wireguardport.h"

WireGuardPort::WireGuardPort()
    : m_port(1443)
{
}

WireGuardPort::WireGuardPort(int port)
    : m_port(port)
{
}
