#pragma once

#include <QMetaType>
#include <QObject>

// One entry of the connect screen's websocket-tunnel port box, copied into the
// list the screen reads.
class WsTunnelPort
{
    Q_GADGET
    Q_PROPERTY(int port READ getPort)

public:
    WsTunnelPort();
    explicit WsTunnelPort(int port);

    int getPort() const { return m_port; }

private:
    int m_port;
};

Q_DECLARE_METATYPE(WsTunnelPort)
