/*
 * Draws local ports and probes them by listening briefly on the loopback address.
 */
#include "stealthtunnelport.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

int StealthTunnelPort::portFor(quint32 value)
{
    // Scales 32 bits to the range without a modulo: 0 gives LOWEST, the largest value HIGHEST. The
    // product needs 64 bits.
    return LOWEST + int((quint64(value) * quint64(HIGHEST - LOWEST + 1)) >> 32);
}

int StealthTunnelPort::randomPortBetween10000and20000()
{
    return portFor(QRandomGenerator::global()->generate());
}

bool StealthTunnelPort::isFree(int port)
{
    QTcpServer probe;
    const bool free = probe.listen(QHostAddress::LocalHost, quint16(port));
    // Gives the port back for the forwarder; the result holds only for this moment.
    probe.close();
    return free;
}

int StealthTunnelPort::freePort(int current)
{
    int port = current;
    for (int draw = 0; draw < MAX_DRAWS; ++draw) {
        if (isFree(port)) {
            return port;
        }
        qDebug() << "Local port" << port << "is taken, drawing another one";
        port = randomPortBetween10000and20000();
    }
    qDebug() << "No free local port found, keeping" << port;
    // This last draw was not probed.
    return port;
}
