#pragma once

#include "model/openvpnconfigcipher.h"

#include <QList>
#include <QMetaType>
#include <QString>

// The OpenVPN protocol a dedicated-IP entry is restricted to, "UDP" or
// "TCP"; the empty protocol is "Any".
class ServerSiteProtocolFilter
{
public:
    static const QString ANYPROTOCOL;

    ServerSiteProtocolFilter() = default;
    // Empty text gives "Any"; other text is normalised to "UDP" or "TCP"
    // (an unknown name becomes "UDP").
    explicit ServerSiteProtocolFilter(const QString& protocol);

    QString getProtocol() const { return m_protocol; }
    bool isAny() const { return m_protocol.isEmpty(); }
    QString displayString() const;
    // Removes, in place, the offers of the other protocol.
    void filterConfigCiphers(QList<OpenVpnConfigCipher>& ciphers) const;
    // Exact comparison: "Any" supports every text, "TCP" not "tcp".
    bool supportsProtocol(const QString& protocol) const;

    // "Any" first, then one filter per distinct protocol of the offers, in
    // text order.
    static QList<ServerSiteProtocolFilter> createProtocolFilterList(const QList<OpenVpnConfigCipher>& ciphers);

    bool operator==(const ServerSiteProtocolFilter& other) const = default;

private:
    QString m_protocol;
};

Q_DECLARE_METATYPE(ServerSiteProtocolFilter)
