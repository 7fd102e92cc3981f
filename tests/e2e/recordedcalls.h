#pragma once

#include "messaging/recorders.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class LabOpenVpnServer;
class TunnelLab;

// Reading what a front end was told during a run through the back end.
namespace RecordedCalls {

// The argument of the last call of `operation`; empty when there was none.
QJsonObject lastOf(const QList<RecordedCall>& calls, const QString& operation);
// The last connection state, as compact JSON; empty when there was none.
QString lastState(const QList<RecordedCall>& calls);
// Whether the last connection state is CONNECTED.
bool connected(const QList<RecordedCall>& calls);
QStringList operationsOf(const QList<RecordedCall>& calls);

// What a start request through the back end to the lab's openvpn `server`
// must show once connected, whichever transport carried it: the connect
// sequence's own steps in order, the running result, the state naming the
// server and the tunnel's subnet, and traffic through the tunnel.
void checkOpenVpnConnected(const QList<RecordedCall>& calls, TunnelLab& lab, const LabOpenVpnServer& server);

} // namespace RecordedCalls
