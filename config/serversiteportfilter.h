#pragma once

#include "model/openvpnconfigcipher.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <exception>

// A port out of range for a port filter. The message is read with
// toString(); what() keeps the standard text.
class ServerSitePortFilterException : public std::exception
{
public:
    explicit ServerSitePortFilterException(const QString& message) : m_message(message) {}
    virtual ~ServerSitePortFilterException() = default;

    QString toString() const { return m_message; }

private:
    QString m_message;
};

// The OpenVPN port a dedicated-IP entry is restricted to; port 0 is "Any".
class ServerSitePortFilter
{
public:
    static const QString ANYPORT;

    ServerSitePortFilter() = default;
    // Throws ServerSitePortFilterException for a port outside 0..65535.
    explicit ServerSitePortFilter(int port);

    int getPort() const { return m_port; }
    bool isAny() const { return m_port == 0; }
    QString displayString() const;
    // Removes, in place, the offers on another port.
    void filterConfigCiphers(QList<OpenVpnConfigCipher>& ciphers) const;

    // "Any" first, then one filter per distinct port of the offers, in
    // ascending order.
    static QList<ServerSitePortFilter> createPortFilterList(const QList<OpenVpnConfigCipher>& ciphers);

    bool operator==(const ServerSitePortFilter& other) const = default;

private:
    int m_port = 0;
};

Q_DECLARE_METATYPE(ServerSitePortFilter)
