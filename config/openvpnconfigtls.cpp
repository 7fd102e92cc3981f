#include "openvpnconfigtls.h"

QString OpenVpnConfigTls::getTlsVersion() const
{
    static const QString prefix = QStringLiteral("TLSv");
    if (!m_tls.startsWith(prefix)) {
        return QStringLiteral("n/a");
    }
    // Keeps the "v": "TLSv1.3" reads "v1.3".
    return m_tls.mid(prefix.size() - 1);
}
