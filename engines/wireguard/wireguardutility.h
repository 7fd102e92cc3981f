#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

// Drives WireGuard on the local machine: creates, keys, configures, reads
// and removes an interface, and makes keys. The privileged steps go through
// the helper tool; a step that did not take effect answers false (or an
// empty result for the reading operations).
class WireGuardUtility
{
public:
    virtual bool setConfigurationFile(const QString& interfaceName, const QString& configurationFile) = 0;
    // The second text is not used; callers pass the interface name in both.
    virtual bool addWireGuardInterface(const QString& interfaceName, const QString& unused) = 0;
    virtual bool removeWireGuardInterface(const QString& interfaceName) = 0;
    // The key is read by wg from the file, never from a command line.
    virtual bool setPrivateKeyToInterface(const QString& interfaceName, const QString& privateKeyFile) = 0;
    virtual bool setPeer(const QString& interfaceName, const QString& peerPublicKey,
                         const QString& presharedKey, const QList<QHostAddress>& allowedIps,
                         QList<int> allowedIpsPrefixLengths, const QHostAddress& endpoint,
                         int endpointPort, int persistentKeepalive) = 0;
    virtual QByteArray getLatestHandShake(const QString& interfaceName) = 0;
    virtual QByteArray getTransferBytes(const QString& interfaceName) = 0;
    // The base64 key with wg's line end.
    virtual QString genPrivateKey() = 0;
    virtual QByteArray genPublicKey(const QString& privateKey) = 0;
    // wg's dump: it holds the private and preshared keys, so it is never
    // logged.
    virtual QByteArray getInterfaceDump(const QString& interfaceName) = 0;
    virtual bool addIpv4Address(const QString& interfaceName, const QHostAddress& address,
                                int prefixLength, const QHostAddress& gateway) = 0;
    virtual bool removePeer(const QString& interfaceName, const QString& peerPublicKey) = 0;
    virtual bool setWireGuardMtu(const QString& interfaceName, int mtu) = 0;

    virtual ~WireGuardUtility() = default;
};
