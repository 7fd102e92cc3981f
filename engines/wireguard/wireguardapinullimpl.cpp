#include "wireguardapinullimpl.h"

#include <QDebug>

void WireGuardApiNullImpl::setupConnection(const QString&, const QString&, const QString&)
{
    qDebug() << "Warning: WireGuardNullImp::setupConnection called";
}

void WireGuardApiNullImpl::setupConnectionForceDynamicIp(const QString&, const QString&, const QString&)
{
    qDebug() << "Warning: WireGuardNullImp::setupConnectionForceDynamicIp called";
}

void WireGuardApiNullImpl::tearDownConnection(const QString&)
{
    qDebug() << "Warning: WireGuardNullImp::tearDownConnection called";
}

void WireGuardApiNullImpl::reAuthConnect(const QString&, const QString&, const QString&)
{
    qDebug() << "Warning: WireGuardNullImp::reAuthConnect called";
}

void WireGuardApiNullImpl::setHost(const QString&)
{
    qDebug() << "Warning: WireGuardNullImp::setHost called";
}

void WireGuardApiNullImpl::setPort(int)
{
    qDebug() << "Warning: WireGuardNullImp::setPort called";
}
