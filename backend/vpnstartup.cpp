/*
 * Stores the shared connection parameters that the steps of an attempt read.
 */
#include "vpnstartup.h"

#include "model/connectionparameters.h"

VpnStartup::VpnStartup(QSharedPointer<ConnectionParameters> parameters)
    : m_parameters(std::move(parameters))
{
}
