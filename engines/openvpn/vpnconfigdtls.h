#pragma once

#include <QString>

// The DTLS version a tunnel reported for its data channel; null while none
// is known.
class VpnConfigDtls
{
public:
    VpnConfigDtls() = default;
    explicit VpnConfigDtls(const QString& dtls)
        : m_dtls(dtls)
    {
    }

    void setDtls(const QString& dtls) { m_dtls = dtls; }
    void clearDtls();
    // "v1.2" for the reported "DTLSv1.2"; empty for anything else.
    QString getDtlsVersion() const;

private:
    QString m_dtls;
};
