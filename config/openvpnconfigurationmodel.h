#pragma once

#include "model/comboboxconfigcipher.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

class ConnectVia;
class ConnectionParameters;
class GuiServerFilter;
class HalvorenServerSite;
class QSettings;
class ServerSiteInterface;

// An OpenVPN choice by protocol, cipher, ports and secure tunnel, as older
// versions stored it under the root keys "connect/OpenVPN24-*". The OpenVPN
// panel of the connect screen asks it what to preselect; the settings
// migration from version 9 turns the stored one into connection parameters.
class OpenVpnConfigurationModel
{
public:
    // No cipher, no ports, no secure tunnel, over UDP.
    OpenVpnConfigurationModel();
    OpenVpnConfigurationModel(const QString& cipher, const QString& protocol, const QList<int>& ports, bool stunnel,
                              bool shadowSocks, int shadowSocksPort);

    // Keeps the proxy type of the back-end settings; with a proxy chosen the
    // protocol is TCP whatever the text says.
    void setProxySettingsAndProtocol(const QString& protocol);
    // The protocol text as kept.
    QString getProtocolName() const { return m_protocol; }
    // The way to connect: the proxy when one is chosen, else the protocol.
    const ConnectVia& getProtocol() const;
    // The selector entry to preselect: the one of the stored ports when the
    // filter keeps it, else the first the filter keeps, else the site's
    // default entry.
    ComboBoxConfigCipher getComboBoxConfigCipher(const ServerSiteInterface& site,
                                                 const GuiServerFilter& filter) const;
    // The stored cipher when the entry offers it, else the entry's first
    // real cipher, else the built-in default.
    QString getCipher(const ComboBoxConfigCipher& entry) const;
    // New OpenVPN parameters of the preselected entry and cipher, with the
    // routing-table program check set.
    QSharedPointer<ConnectionParameters> getConnectionParameters(const HalvorenServerSite& site,
                                                                 const GuiServerFilter& filter) const;

    bool stunnelEnabled() const { return m_stunnel; }
    bool shadowSocksEnabled() const { return m_shadowSocks; }
    int getShadowSocksPort() const { return m_shadowSocksPort; }
    QList<int> getAvailablePorts() const { return m_ports; }

    // The store must be at its root. A port entry that is no port number is
    // logged and left out.
    static OpenVpnConfigurationModel readFrom(QSettings& settings);
    static void removeFrom(QSettings& settings);
    // Whether a complete choice is stored (the shadowsocks port may lack).
    static bool checkIfDefaultValueExists(QSettings& settings);

    static const QString PORTS_KEY;
    static const QString PORT_KEY;
    static const QString CIPHER_KEY;
    static const QString PROTOCOL_KEY;
    static const QString STUNNEL_KEY;
    static const QString SHADOWSOCKS_KEY;
    static const QString SHADOWSOCKS_PORT_KEY;

private:
    QString m_protocol;
    QString m_cipher;
    QList<int> m_ports;
    bool m_stunnel = false;
    bool m_shadowSocks = false;
    int m_shadowSocksPort = 0;
    int m_proxySettings = 0;
};
