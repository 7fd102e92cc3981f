/*
 * Pairs a name with a tunnel type for QML and signals when isOpenConnect should be read again.
 */
#include "tunneltypelist.h"

#include "model/tunneltype.h"

TunnelTypeList::TunnelTypeList(QString text, TunnelType* tunnel)
    : m_text(std::move(text))
    , m_tunnel(tunnel)
{
}

bool TunnelTypeList::checkOpenConnect() const
{
    // Compares the values, not the pointers; a null tunnel gives false.
    return m_tunnel != nullptr && *m_tunnel == *TunnelType::OPENCONNECT();
}

void TunnelTypeList::tunnelChanged()
{
    emit isOpenConnectChanged();
}
