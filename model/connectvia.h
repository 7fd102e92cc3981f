/*
 * Models how a tunnel connects as an abstract base with four final subclasses. The base holds the
 * id and protocol as constants, while the subclasses supply the names and the proxy flag through
 * virtual calls. Callers take a pointer from an accessor or from fromString and compare kinds with
 * the operators.
 */
#pragma once

#include "model/serversiteproperties.h"

#include <QString>

// The closed set of ways a tunnel reaches its server: one static instance
// per kind, passed around by pointer or reference and never copied. Stored
// and carried by name; two kinds are equal when their names are.
class ConnectVia
{
public:
    ConnectVia(const ConnectVia&) = delete;
    ConnectVia& operator=(const ConnectVia&) = delete;

    // The key that fromString searches and operator== compares, so it must differ for each kind.
    virtual QString getName() const = 0;
    // Text for display; it differs from getName for the two proxy kinds.
    virtual QString getDisplayName() const = 0;
    virtual bool isProxy() const = 0;

    static ConnectVia* UDP();
    static ConnectVia* TCP();
    static ConnectVia* TCP_WITH_STEALTH_PROXY();
    static ConnectVia* TCP_WITH_CUSTOM_PROXY();
    // Exact, case-sensitive name; anything else is UDP. Never null.
    static ConnectVia* fromString(const QString& name);

    bool operator==(const ConnectVia& other) const { return getName() == other.getName(); }
    bool operator!=(const ConnectVia& other) const { return !(*this == other); }

    // Runs from 0 to 3 in the order of the subclasses below; equality does not look at it.
    const qint32 id;
    // TCP for three of the four kinds, so it cannot tell a proxied connection from a direct one;
    // isProxy does.
    const ServerSiteProperties::Protocol protocol;

protected:
    // Has to be constexpr, because the constinit definitions of the instances require compile-time
    // construction.
    constexpr ConnectVia(qint32 kindId, ServerSiteProperties::Protocol kindProtocol)
        : id(kindId)
        , protocol(kindProtocol)
    {
    }
    // Protected, so an instance cannot be deleted through a base pointer. Being non-virtual keeps
    // it trivial, so nothing runs at exit.
    ~ConnectVia() = default;
};

class ConnectViaUdp final : public ConnectVia
{
public:
    QString getName() const override { return QStringLiteral("UDP"); }
    QString getDisplayName() const override { return QStringLiteral("UDP"); }
    bool isProxy() const override { return false; }
    static ConnectViaUdp INSTANCE;

private:
    // Private, so INSTANCE stays the only object of its class; the other subclasses do the same.
    constexpr ConnectViaUdp() : ConnectVia(0, ServerSiteProperties::UDP) {}
};

class ConnectViaTcp final : public ConnectVia
{
public:
    QString getName() const override { return QStringLiteral("TCP"); }
    QString getDisplayName() const override { return QStringLiteral("TCP"); }
    bool isProxy() const override { return false; }
    static ConnectViaTcp INSTANCE;

private:
    constexpr ConnectViaTcp() : ConnectVia(1, ServerSiteProperties::TCP) {}
};

class ConnectViaTcpWithStealthProxy final : public ConnectVia
{
public:
    QString getName() const override { return QStringLiteral("TCP_WITH_STEALTH_PROXY"); }
    QString getDisplayName() const override { return QStringLiteral("Stealth Proxy"); }
    bool isProxy() const override { return true; }
    static ConnectViaTcpWithStealthProxy INSTANCE;

private:
    constexpr ConnectViaTcpWithStealthProxy() : ConnectVia(2, ServerSiteProperties::TCP) {}
};

class ConnectViaTcpWithCustomProxy final : public ConnectVia
{
public:
    QString getName() const override { return QStringLiteral("TCP_WITH_CUSTOM_PROXY"); }
    QString getDisplayName() const override { return QStringLiteral("Custom Proxy"); }
    bool isProxy() const override { return true; }
    static ConnectViaTcpWithCustomProxy INSTANCE;

private:
    constexpr ConnectViaTcpWithCustomProxy() : ConnectVia(3, ServerSiteProperties::TCP) {}
};
