#pragma once

#include <QString>

// The TLS version the engine reported for the running connection; null
// while none is known.
class OpenVpnConfigTls
{
public:
    OpenVpnConfigTls() = default;

    void setTls(const QString& tls) { m_tls = tls; }
    void clearTls() { m_tls = QString(); }
    // "v1.3" for the reported "TLSv1.3"; "n/a" for anything else.
    QString getTlsVersion() const;

private:
    QString m_tls;
};
