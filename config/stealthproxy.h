#pragma once

#include <QHostAddress>
#include <QString>
#include <QtGlobal>

class CountryCode;

// One stealth proxy of the configuration: a shadowsocks server through
// which the tunnel can be carried. Its texts are kept as the list gives
// them; construction refuses a bad port or host with std::invalid_argument
// or std::range_error.
class StealthProxy
{
public:
    enum class HostKind { NotSet, Hostname, Address };

    // The port is checked before the host, so a line that is too short
    // fails on its port.
    StealthProxy(const QString& countryCode, const QString& city, const QString& host, const QString& port,
                 const QString& password, const QString& method);

    // An unsigned decimal number without sign or spaces, 0 to 65535.
    static quint16 check_port(const QString& port);
    // A dotted IPv4 address or a host name, matched as given (untrimmed).
    void setHostnameOrAddress(const QString& host);

    // Country code, "-", city: how the chosen proxy is stored.
    QString getId() const;
    // The entry of the country table; never null.
    CountryCode* getCountryCode() const;
    QString getCity() const { return m_city; }
    QString getHostname() const { return m_host; }
    quint16 getPort() const { return m_port; }
    QString getPassword() const { return m_password; }
    QString getMethod() const { return m_method; }
    bool mustResolve() const { return m_hostKind == HostKind::Hostname; }
    // A null address unless the host is an address.
    QHostAddress getAddress() const;

private:
    QString m_countryCode;
    QString m_city;
    QString m_host;
    HostKind m_hostKind = HostKind::NotSet;
    quint16 m_port = 0;
    QString m_password;
    QString m_method;
};
