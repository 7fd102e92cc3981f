#pragma once

#include <QMetaType>
#include <QObject>

// One entry of the connect screen's WireGuard port box, copied into the
// list the screen reads.
class WireGuardPort
{
    Q_GADGET
    Q_PROPERTY(int port READ getPort)

public:
    WireGuardPort();
    explicit WireGuardPort(int port);

    int getPort() const { return m_port; }

private:
    int m_port;
};

Q_DECLARE_METATYPE(WireGuardPort)
