#pragma once

#include <QHostAddress>
#include <QString>

// Converts between dotted IPv4 netmasks and prefix lengths.
class VpnBackendUtil
{
public:
    // The prefix length of a dotted mask; 33 for a mask whose one bits have a
    // gap, or for text with fewer than four parts.
    int qhostToCidr(const QString& mask) const;
    // The netmask of a prefix length; 0.0.0.0 outside 0 to 32.
    QHostAddress cidrToHostAddress(const int& prefixLength) const;
};
