/*
 * Holds one port number, 8458 unless the caller gives another.
 */
#include "wstunnelport.h"

WsTunnelPort::WsTunnelPort()
    : m_port(8458)
{
}

WsTunnelPort::WsTunnelPort(int port)
    : m_port(port)
{
}
