#pragma once

// What the targets of the tunnel controllers share: an operating system
// that records the vpnc script's host-route and tun steps, and the check
// that every recorded privileged step got well-formed arguments.

#include "engines/openconnect/tunneladdress.h"
#include "fixtures/neutralosabstraction.h"
#include "support/fuzzcheck.h"

#include <QStringList>

namespace Fuzz {

class StepOs : public NeutralOsAbstraction
{
public:
    QStringList steps;
    void ensureHostRouteIsProtected(const QHostAddress& host) override { steps << "protectHost " + host.toString(); }
    void releaseProtectedHostRoute(const QHostAddress& host) override { steps << "releaseHost " + host.toString(); }
    void initializeTunDevice(const QString& name) override { steps << "initializeTun " + name; }
    void finalizeTunDevice(const QString& name) override { steps << "finalizeTun " + name; }
};

inline void checkAddress(const QString& text, const std::string& step)
{
    FUZZ_CHECK(!TunnelAddress::address(text).isNull(), "address '" + text.toStdString() + "' in " + step);
}

// One step as StepOs or RecordingVpnInterface writes it.
inline void checkStep(const QString& step)
{
    const QStringList words = step.split(QLatin1Char(' '));
    const std::string what = step.toStdString();
    const QString& name = words.first();
    if (name == QLatin1String("protectHost") || name == QLatin1String("releaseHost")) {
        FUZZ_CHECK(words.size() == 2, what);
        checkAddress(words.at(1), what);
    } else if (name == QLatin1String("initializeTun") || name == QLatin1String("finalizeTun")
               || name == QLatin1String("addRoutes")) {
        FUZZ_CHECK(words.size() == 2 && TunnelAddress::isDeviceName(words.at(1)), what);
    } else if (name == QLatin1String("setAddress") || name == QLatin1String("deleteAddress")) {
        FUZZ_CHECK(words.size() >= 4 && TunnelAddress::isDeviceName(words.at(1)), what);
        FUZZ_CHECK(!TunnelAddress::ipv4(words.at(2)).isNull(), what);
        FUZZ_CHECK(!TunnelAddress::netmask(words.at(3)).isNull(), what);
        for (qsizetype i = 4; i < words.size(); ++i)
            checkAddress(words.at(i), what);
    } else {
        FUZZ_CHECK(name == QLatin1String("removeRoutes") && words.size() == 1, what);
    }
}

} // namespace Fuzz
