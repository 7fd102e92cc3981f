#pragma once

#include "config/stealthproxy.h"
#include "engines/tunnels/localforwarderhandler.h"

#include <QHostInfo>
#include <QTemporaryFile>

#include <memory>
#include <optional>

class ConnectionParameters;
class IpPoolList;
class OsAbstraction;
class VpnFrontend;
class VpnInterface;
class VpnStateTracker;

// Hides OpenVPN inside a shadowsocks connection: OpenVPN is given ss-local
// on 127.0.0.1 as its SOCKS5 proxy, and the first hold is kept until
// ss-local listens. In normal mode the shadowsocks server is the VPN server
// itself (address from the pools, port, method and password from the
// site's entry); in legacy mode it is the stealth proxy chosen in the
// settings, which may be given by host name.
//
// The password goes nowhere but into ss-local's configuration, an
// owner-only temporary file removed as soon as ss-local listens or fails
// and when the tunnel ends.
class ShadowSocksHandler : public LocalForwarderHandler
{
    Q_OBJECT

public:
    static QSharedPointer<OpenVpnLifeCycleHandler>
    getShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                          QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                          IpPoolList& ipPoolList, VpnStateTracker& tracker);
    static QSharedPointer<OpenVpnLifeCycleHandler>
    getLegacyShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                                QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                                IpPoolList& ipPoolList, VpnStateTracker& tracker);

    ShadowSocksHandler(OsAbstraction& os, QSharedPointer<VpnInterface> vpnInterface,
                       QSharedPointer<ConnectionParameters> parameters, VpnFrontend& frontend,
                       IpPoolList& ipPoolList, VpnStateTracker& tracker, bool legacy);
    ~ShadowSocksHandler() override;

    static int randomPortBetween10000and20000();

    // What one line of ss-local's output says.
    enum class OutputLine { Other, Listening, BindFailed, MissingLibraries };
    static OutputLine readOutputLine(const QByteArray& line);

    void onOpenVpnPrepareArguments(AbstractVpnCommand& command) override;
    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onHold(Hold& hold) override;

    bool isLegacy() const { return m_legacy; }

public slots:
    void processBuffer(const QByteArray& buffer) override;
    void hostnameLookedUp(const QHostInfo& info);

protected:
    void forwarderFinished() override;

private:
    void run(Hold& hold);
    void runInLegacyMode(Hold& hold);
    void startShadowSocks();
    static std::optional<StealthProxy> getCurrentStealthProxy();
    // Deletes the configuration file (and so removes it) for a fresh,
    // unopened one.
    void replaceConfigFile();

    QString m_password;
    QString m_method;
    int m_timeout;
    quint16 m_serverPort = 0;
    std::unique_ptr<QTemporaryFile> m_configFile;
    bool m_legacy;
};
