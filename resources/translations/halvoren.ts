<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The application's catalogue, compiled by lrelease into the resource ":/halvoren".
     Keys of the connection steps are the step name with _LABEL, _LABEL_SHORT,
     _TOOLTIP or _WARNING; a warning that is a single blank shows nothing.
     Steps without a tool tip of their own repeat their label; the IPsec
     steps warn like their OpenVPN counterparts. -->
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>APPLICATION_NAME</source>
        <translation>Halvoren</translation>
    </message>
    <message>
        <source>INIT_CONNECTION_LABEL</source>
        <translation>Initializing connection</translation>
    </message>
    <message>
        <source>INIT_CONNECTION_LABEL_SHORT</source>
        <translation>Initializing</translation>
    </message>
    <message>
        <source>INIT_CONNECTION_TOOLTIP</source>
        <translation>Initializing connection</translation>
    </message>
    <message>
        <source>INIT_CONNECTION_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>PRELIMINARY_CHECKS_LABEL</source>
        <translation>Checking preconditions</translation>
    </message>
    <message>
        <source>PRELIMINARY_CHECKS_LABEL_SHORT</source>
        <translation>Preconditions</translation>
    </message>
    <message>
        <source>PRELIMINARY_CHECKS_TOOLTIP</source>
        <translation>Checking preconditions</translation>
    </message>
    <message>
        <source>PRELIMINARY_CHECKS_WARNING</source>
        <translation> </translation>
    </message>
    <message>
        <source>PREPARE_GENERIC_VPN_ENVIRONMENT_LABEL</source>
        <translation>Preparing VPN</translation>
    </message>
    <message>
        <source>PREPARE_GENERIC_VPN_ENVIRONMENT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>PREPARE_GENERIC_VPN_ENVIRONMENT_TOOLTIP</source>
        <translation>Preparing VPN</translation>
    </message>
    <message>
        <source>PREPARE_GENERIC_VPN_ENVIRONMENT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>PREPARE_OPENVPN_ENVIRONMENT_LABEL</source>
        <translation>Preparing OpenVPN</translation>
    </message>
    <message>
        <source>PREPARE_OPENVPN_ENVIRONMENT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>PREPARE_OPENVPN_ENVIRONMENT_TOOLTIP</source>
        <translation>Preparing OpenVPN</translation>
    </message>
    <message>
        <source>PREPARE_OPENVPN_ENVIRONMENT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>PREPARE_OPENCONNECT_ENVIRONMENT_LABEL</source>
        <translation>Preparing OpenConnect</translation>
    </message>
    <message>
        <source>PREPARE_OPENCONNECT_ENVIRONMENT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>PREPARE_OPENCONNECT_ENVIRONMENT_TOOLTIP</source>
        <translation>Preparing OpenConnect</translation>
    </message>
    <message>
        <source>PREPARE_OPENCONNECT_ENVIRONMENT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>PREPARE_IPSEC_ENVIRONMENT_LABEL</source>
        <translation>Preparing IPSec</translation>
    </message>
    <message>
        <source>PREPARE_IPSEC_ENVIRONMENT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>PREPARE_IPSEC_ENVIRONMENT_TOOLTIP</source>
        <translation>Preparing IPSec</translation>
    </message>
    <message>
        <source>PREPARE_IPSEC_ENVIRONMENT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>PREPARE_WIREGUARD_ENVIRONMENT_LABEL</source>
        <translation>Preparing WireGuard</translation>
    </message>
    <message>
        <source>PREPARE_WIREGUARD_ENVIRONMENT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>PREPARE_WIREGUARD_ENVIRONMENT_TOOLTIP</source>
        <translation>Preparing WireGuard</translation>
    </message>
    <message>
        <source>PREPARE_WIREGUARD_ENVIRONMENT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>GENERIC_VPN_STARTING_LABEL</source>
        <translation>Starting VPN</translation>
    </message>
    <message>
        <source>GENERIC_VPN_STARTING_LABEL_SHORT</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>GENERIC_VPN_STARTING_TOOLTIP</source>
        <translation>Please wait while the VPN program is starting</translation>
    </message>
    <message>
        <source>GENERIC_VPN_STARTING_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please check your firewall!</translation>
    </message>
    <message>
        <source>OPENVPN_STARTING_LABEL</source>
        <translation>Starting OpenVPN</translation>
    </message>
    <message>
        <source>OPENVPN_STARTING_LABEL_SHORT</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>OPENVPN_STARTING_TOOLTIP</source>
        <translation>Please wait while OpenVPN is starting</translation>
    </message>
    <message>
        <source>OPENVPN_STARTING_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please check your firewall!</translation>
    </message>
    <message>
        <source>OPENCONNECT_STARTING_LABEL</source>
        <translation>Starting OpenConnect</translation>
    </message>
    <message>
        <source>OPENCONNECT_STARTING_LABEL_SHORT</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>OPENCONNECT_STARTING_TOOLTIP</source>
        <translation>Please wait while OpenConnect is starting</translation>
    </message>
    <message>
        <source>OPENCONNECT_STARTING_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please check your firewall!</translation>
    </message>
    <message>
        <source>IPSEC_STARTING_LABEL</source>
        <translation>Starting IPSec</translation>
    </message>
    <message>
        <source>IPSEC_STARTING_LABEL_SHORT</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>IPSEC_STARTING_TOOLTIP</source>
        <translation>Starting IPSec</translation>
    </message>
    <message>
        <source>IPSEC_STARTING_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please check your firewall!</translation>
    </message>
    <message>
        <source>WIREGUARD_STARTING_LABEL</source>
        <translation>Starting WireGuard</translation>
    </message>
    <message>
        <source>WIREGUARD_STARTING_LABEL_SHORT</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>WIREGUARD_STARTING_TOOLTIP</source>
        <translation>Starting WireGuard</translation>
    </message>
    <message>
        <source>WIREGUARD_STARTING_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please check your firewall!</translation>
    </message>
    <message>
        <source>CHECKING_DEFAULT_ROUTE_LABEL</source>
        <translation>Discovering default route</translation>
    </message>
    <message>
        <source>CHECKING_DEFAULT_ROUTE_LABEL_SHORT</source>
        <translation>Discovering route</translation>
    </message>
    <message>
        <source>CHECKING_DEFAULT_ROUTE_TOOLTIP</source>
        <translation>Checking if Internet is reachable</translation>
    </message>
    <message>
        <source>CHECKING_DEFAULT_ROUTE_WARNING</source>
        <translation>You are offline!</translation>
    </message>
    <message>
        <source>ENABLE_SEAMLESS_RECONNECT_LABEL</source>
        <translation>Enabling seamless reconnect</translation>
    </message>
    <message>
        <source>ENABLE_SEAMLESS_RECONNECT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>ENABLE_SEAMLESS_RECONNECT_TOOLTIP</source>
        <translation>Enabling seamless reconnect</translation>
    </message>
    <message>
        <source>ENABLE_SEAMLESS_RECONNECT_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>DISABLE_SEAMLESS_RECONNECT_LABEL</source>
        <translation>Disabling seamless reconnect</translation>
    </message>
    <message>
        <source>DISABLE_SEAMLESS_RECONNECT_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>DISABLE_SEAMLESS_RECONNECT_TOOLTIP</source>
        <translation>Disabling seamless reconnect</translation>
    </message>
    <message>
        <source>DISABLE_SEAMLESS_RECONNECT_WARNING</source>
        <translation>Aborting the connection is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>ENABLE_IPV6_PROTECTION_LABEL</source>
        <translation>Enabling IPv6 leak protection</translation>
    </message>
    <message>
        <source>ENABLE_IPV6_PROTECTION_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>ENABLE_IPV6_PROTECTION_TOOLTIP</source>
        <translation>Enabling IPv6 leak protection</translation>
    </message>
    <message>
        <source>ENABLE_IPV6_PROTECTION_WARNING</source>
        <translation>Connecting to Halvoren is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>DISABLE_IPV6_PROTECTION_LABEL</source>
        <translation>Disabling IPv6 leak protection</translation>
    </message>
    <message>
        <source>DISABLE_IPV6_PROTECTION_LABEL_SHORT</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>DISABLE_IPV6_PROTECTION_TOOLTIP</source>
        <translation>Disabling IPv6 leak protection</translation>
    </message>
    <message>
        <source>DISABLE_IPV6_PROTECTION_WARNING</source>
        <translation>Aborting the connection is taking unusually long, please be patient</translation>
    </message>
    <message>
        <source>LOOKUP_HOSTNAME_BEFORE_CONNECTING_LABEL</source>
        <translation>Resolving VPN server IP address</translation>
    </message>
    <message>
        <source>LOOKUP_HOSTNAME_BEFORE_CONNECTING_LABEL_SHORT</source>
        <translation>Resolving</translation>
    </message>
    <message>
        <source>LOOKUP_HOSTNAME_BEFORE_CONNECTING_TOOLTIP</source>
        <translation>Resolving the server hostname</translation>
    </message>
    <message>
        <source>LOOKUP_HOSTNAME_BEFORE_CONNECTING_WARNING</source>
        <translation>Resolving the server hostname is taking unusually long. You can skip this operation. The hostname will be refreshed once you are connected</translation>
    </message>
    <message>
        <source>WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING_LABEL</source>
        <translation>Refreshing server WireGuard Key</translation>
    </message>
    <message>
        <source>WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING_LABEL_SHORT</source>
        <translation>Refreshing Key</translation>
    </message>
    <message>
        <source>WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING_TOOLTIP</source>
        <translation>Refreshing WireGuard Key</translation>
    </message>
    <message>
        <source>WIREGUARD_PRIVATE_KEY_REFRESH_BEFORE_CONNECTING_WARNING</source>
        <translation>Refreshing the server WireGuard key is taking unusually long. You can skip this operation. If the WireGuard key was changed, you will not be able to connect to this server. Please connect to another server to refresh the WireGuard key.</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>APPLICATION_NAME</source>
        <translation>Halvoren</translation>
    </message>
</context>
</TS>
