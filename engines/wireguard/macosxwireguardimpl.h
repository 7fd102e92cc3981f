/*
 * Declares the WireGuard steps as runs of outside programs whose failures come back as return
 * values: false from the steps that change something, an empty result from those that read or
 * generate. Once the constructor has found the programs, a failed tool run is logged and not
 * thrown on to the caller.
 */
#pragma once

#include "wireguardexception.h"
#include "wireguardutility.h"

// The bundle lacks wg or wireguard-go.
class MacOSXWireGuardNotFound : public WireGuardException
{
public:
    MacOSXWireGuardNotFound()
        : WireGuardException(QStringLiteral("WireGuard programs not found"))
    {
    }
};

// WireGuard through the bundle's wireguard-go and wg: privileged steps run
// through the helper tool, key generation runs wg directly.
class MacOSXWireGuardImpl : public WireGuardUtility
{
public:
    // Throws MacOSXWireGuardNotFound when either program is missing.
    MacOSXWireGuardImpl();

    bool setConfigurationFile(const QString& interfaceName, const QString& configurationFile) override;
    bool addWireGuardInterface(const QString& interfaceName, const QString& unused) override;
    // The interface's entry in the change record is dropped after a successful removal and stays
    // after a failed one, so a later clean-up still knows of it.
    bool removeWireGuardInterface(const QString& interfaceName) override;
    bool setPrivateKeyToInterface(const QString& interfaceName, const QString& privateKeyFile) override;
    // Entry i of the prefix lengths belongs to entry i of the allowed IPs; lists of different
    // lengths give false.
    bool setPeer(const QString& interfaceName, const QString& peerPublicKey, const QString& presharedKey,
                 const QList<QHostAddress>& allowedIps, QList<int> allowedIpsPrefixLengths,
                 const QHostAddress& endpoint, int endpointPort, int persistentKeepalive) override;
    QByteArray getLatestHandShake(const QString& interfaceName) override;
    QByteArray getTransferBytes(const QString& interfaceName) override;
    // The output comes back as wg printed it, line end included.
    QString genPrivateKey() override;
    QByteArray genPublicKey(const QString& privateKey) override;
    QByteArray getInterfaceDump(const QString& interfaceName) override;
    bool addIpv4Address(const QString& interfaceName, const QHostAddress& address, int prefixLength,
                        const QHostAddress& gateway) override;
    bool removePeer(const QString& interfaceName, const QString& peerPublicKey) override;
    bool setWireGuardMtu(const QString& interfaceName, int mtu) override;

private:
    const QString m_wgPath;
};
