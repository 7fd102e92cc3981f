/*
 * Reduces the reported DTLS name to its version by a case-sensitive prefix test, and gives a null
 * string otherwise.
 */
#include "vpnconfigdtls.h"

void VpnConfigDtls::clearDtls()
{
    if (!m_dtls.isEmpty()) {
        m_dtls = QString();
    }
}

QString VpnConfigDtls::getDtlsVersion() const
{
    static const QString prefix = QStringLiteral("DTLSv");
    if (!m_dtls.startsWith(prefix)) {
        return QString();
    }
    // Keeps the "v": "DTLSv1.2" reads "v1.2".
    return m_dtls.mid(prefix.size() - 1);
}
