#include "vpnstartupprogress.h"

const QString VpnStartupProgress::PREPARE_GENERIC_VPN_ENVIRONMENT = QStringLiteral("PREPARE_GENERIC_VPN_ENVIRONMENT");
const QString VpnStartupProgress::PREPARE_OPENVPN_ENVIRONMENT = QStringLiteral("PREPARE_OPENVPN_ENVIRONMENT");
const QString VpnStartupProgress::PREPARE_OPENCONNECT_ENVIRONMENT = QStringLiteral("PREPARE_OPENCONNECT_ENVIRONMENT");
const QString VpnStartupProgress::PREPARE_IPSEC_ENVIRONMENT = QStringLiteral("PREPARE_IPSEC_ENVIRONMENT");
const QString VpnStartupProgress::PREPARE_WIREGUARD_ENVIRONMENT = QStringLiteral("PREPARE_WIREGUARD_ENVIRONMENT");
const QString VpnStartupProgress::GENERIC_VPN_STARTING = QStringLiteral("GENERIC_VPN_STARTING");
const QString VpnStartupProgress::OPENVPN_STARTING = QStringLiteral("OPENVPN_STARTING");
const QString VpnStartupProgress::OPENCONNECT_STARTING = QStringLiteral("OPENCONNECT_STARTING");
const QString VpnStartupProgress::IPSEC_STARTING = QStringLiteral("IPSEC_STARTING");
const QString VpnStartupProgress::WIREGUARD_STARTING = QStringLiteral("WIREGUARD_STARTING");
