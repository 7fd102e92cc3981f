/*
 * Defines the JSON key for the global network protection flag.
 */
#include "vpnconnectionstate.h"

const QString VpnConnectionState::JSONKEY_NETWORK_GLOBALLY_PROTECTED = QStringLiteral("network-globally-protected");
