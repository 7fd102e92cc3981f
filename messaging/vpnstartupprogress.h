#pragma once

#include <QString>

// Identifiers of the steps of a connection start, as the start-up progress
// message carries them.
class VpnStartupProgress
{
public:
    static const QString PREPARE_GENERIC_VPN_ENVIRONMENT;
    static const QString PREPARE_OPENVPN_ENVIRONMENT;
    static const QString PREPARE_OPENCONNECT_ENVIRONMENT;
    static const QString PREPARE_IPSEC_ENVIRONMENT;
    static const QString PREPARE_WIREGUARD_ENVIRONMENT;
    static const QString GENERIC_VPN_STARTING;
    static const QString OPENVPN_STARTING;
    static const QString OPENCONNECT_STARTING;
    static const QString IPSEC_STARTING;
    static const QString WIREGUARD_STARTING;
};
