#pragma once

#include "model/openvpnconfigcipher.h"

#include <QList>
#include <QString>

class ConnectVia;
class ServerSiteInterface;

// One entry of the OpenVPN port selector: a group of offers of one server
// site. A site with several offers gets an "Auto" entry over its non-stealth
// offers, then one entry per offer.
class ComboBoxConfigCipher
{
public:
    // An entry holding one invalid offer.
    ComboBoxConfigCipher();
    explicit ComboBoxConfigCipher(const QList<OpenVpnConfigCipher>& configs);
    explicit ComboBoxConfigCipher(const OpenVpnConfigCipher& config);

    static QList<ComboBoxConfigCipher> getComboBoxConfigCipherList(const ServerSiteInterface& site,
                                                                   const ConnectVia& connectVia);
    // The non-stealth offers of the site for that way to connect.
    static ComboBoxConfigCipher getDefaultComboBoxConfigCipher(const ServerSiteInterface& site,
                                                               const ConnectVia& connectVia);
    static QList<OpenVpnConfigCipher> filterStealthCiphers(const QList<OpenVpnConfigCipher>& configs);

    QList<OpenVpnConfigCipher> getConfigs() const { return m_configs; }

    QString getDisplayPort() const;
    QList<int> getPort() const;
    QList<QString> getAuth() const;
    QList<int> getSTunnelPort() const;
    // Every cipher of the offers once, sorted without regard to case.
    QList<QString> getCiphers() const;
    QList<QString> getCipherButNotNone() const;
    bool isStealth() const;
    bool isObsTCP() const;
    bool isValid() const;
    bool hasSTunnelPort() const;
    // One of the offers that carry the cipher, picked at random so that load
    // spreads over them; an invalid offer when none does.
    OpenVpnConfigCipher getConfigByCipher(const QString& cipher) const;

    // The same offers, regardless of order and repetition.
    bool operator==(const ComboBoxConfigCipher& other) const;
    bool operator!=(const ComboBoxConfigCipher& other) const { return !(*this == other); }

private:
    QList<OpenVpnConfigCipher> m_configs;
};
