#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The application's road to every privileged step: one operation per
// command of the helper tool Kalvix, each running the tool synchronously
// with its caller proof, its command word and its positional arguments.
// Made on the stack for a call or a sequence of calls; holds only whether
// one of its best-effort steps was refused.
//
// Every operation throws KalvixFailed when the tool does not start within
// 30 s, does not finish within 60 s, or ends with a status other than 0,
// unless that status only reports that the end state was already reached
// (pf already enabled or disabled, the host route or kill-switch route
// already present, a route already gone, no WireGuard socket to remove).
// Operations that undo something (release, remove, delete, reset) are
// best-effort: a refused step is logged and the next one still runs.
class Kalvix
{
public:
    // Limits of one run, in seconds. Tests shorten them; the product never
    // changes them. They apply to these one-shot commands only, never to the
    // long-running engines.
    struct TimeLimits
    {
        int start = 30;
        int finish = 60;
    };
    static void setTimeLimits(const TimeLimits& limits);
    static TimeLimits timeLimits();

    // Where the tool lies: next to the application, not made canonical.
    static QString programPath();

    Kalvix();
    virtual ~Kalvix();

    // Runs the tool once; returns its standard output (UTF-8) when
    // `retainOutput` is true and a null string otherwise.
    QString execute(const QStringList& arguments, bool retainOutput);

    void setNameServers(const QString& serviceName, const QList<QString>& servers);
    void removeNameServers(const QString& serviceName);
    void protectHost(const QHostAddress& host, const QHostAddress& gateway);
    void releaseHost(const QHostAddress& host);
    void setInterfaceState(const QString& serviceName, const QString& state);
    bool isInterfaceEnabled(const QString& serviceName);
    void setInterfaceUp(const QString& interfaceName);
    void setIPv4AddressAndGateway(const QString& interfaceName, const QHostAddress& address,
                                  const QHostAddress& netmask, const QHostAddress& gateway);
    void deleteIPv4Address(const QString& interfaceName, const QHostAddress& address);
    void setIPv6Address(const QString& interfaceName, const QHostAddress& address, int prefixLength);
    void deleteIPv6Address(const QString& interfaceName, const QHostAddress& address);
    void add4SplittedRoutesToGateway(const QHostAddress& gateway);
    void add4SplittedRoutesToInterface(const QString& interfaceName);
    void remove4SplittedRoutes();
    void addSimpleSplittedRoutesToBlackhole();
    void removeSimpleSplittedRoutesToBlackhole();
    void addSimpleSplittedIPV6RoutesToUnreachable();
    void removeSimpleSplittedIPV6RoutesToUnreachable();
    void addWireGuardInterface(const QString& interfaceName);
    void removeWireGuardInterface(const QString& interfaceName);
    void setWireGuardConfFile(const QString& interfaceName, const QString& confFilePath);
    void setWireGuardPrivateKey(const QString& interfaceName, const QString& privateKeyFilePath);
    void setWireGuardPeer(const QString& interfaceName, const QString& peerPublicKey,
                          const QString& presharedKey, const QList<QHostAddress>& allowedIps,
                          QList<int> allowedIpsPrefixLengths, const QHostAddress& endpoint,
                          int endpointPort, int keepAlive);
    // The whole wg dump, keys included: returned, never logged.
    QString getWireGuardInterfaceInfo(const QString& interfaceName);
    QString getWireGuardHandShakeInfo(const QString& interfaceName);
    QString getWireGuardTransferInfo(const QString& interfaceName);
    void removeWireGuardPeer(const QString& interfaceName, const QString& peerPublicKey);
    bool isFirewallActive();
    // Flushes the anchor, then disables pf unless told to leave it as it is.
    void resetFirewallRules(const QString& anchorName, bool disableFirewall = true);
    void applyFireWallRules(const QString& anchorName, const QString& rulesFilePath);
    void setInterfaceMtu(const QString& interfaceName, int mtu);
    // Milliseconds, or -1 when the tool's answer is not "<text>:<integer>".
    int makePing(const QString& host, const QString& timeout);
    // The reading of the tool's latency answer that makePing() uses.
    static int readPingTime(const QString& output);

    // Whether a best-effort step of this object was refused (logged, not
    // thrown): what it was to undo may still be there.
    bool refusedAny() const { return m_refused; }

    // Paths of wg and wireguard-go in the bundle, canonical; empty when
    // missing (the tool then refuses the command).
    static QString wgPath();
    static QString wireGuardGoPath();

private:
    enum class Mode { Strict, BestEffort };

    QString run(const QStringList& arguments, bool retainOutput, Mode mode);
    void runParts(const QString& command, const QStringList& leading, int parts, Mode mode);

    bool m_refused = false;
};
