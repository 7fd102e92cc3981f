#include "platform/macos/lanblocker.h"

#include <QDebug>
#include <QHostAddress>

LanBlocker* LanBlocker::getLanBlocker(const QString& address, bool)
{
    if (QHostAddress(address).isNull()) {
        qWarning().noquote() << "Firewall rules could not be added, vpn server address is invalid:" << address;
    }
    return nullptr;
}
