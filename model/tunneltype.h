#pragma once

#include <QList>
#include <QString>

// The closed set of tunnel types: one static instance per kind, passed
// around by pointer or reference and never copied. Stored and carried by
// name; two tunnel types are equal when their names are.
class TunnelType
{
public:
    TunnelType(const TunnelType&) = delete;
    TunnelType& operator=(const TunnelType&) = delete;

    virtual QString getName() const = 0;

    static TunnelType* OPENCONNECT();
    static TunnelType* OPENVPN243();
    static TunnelType* IPSEC();
    static TunnelType* WIREGUARD();
    // All four, in the order the connect screen lists them.
    static QList<TunnelType*> tunnelTypes();
    // Exact, case-sensitive name; anything else is OpenVPN. Never null.
    static TunnelType* fromString(const QString& name);

    bool operator==(const TunnelType& other) const { return getName() == other.getName(); }
    bool operator!=(const TunnelType& other) const { return !(*this == other); }

protected:
    constexpr TunnelType() = default;
    ~TunnelType() = default;
};

class TunnelTypeOpenConnect final : public TunnelType
{
public:
    QString getName() const override { return QStringLiteral("OpenConnect"); }
    static TunnelTypeOpenConnect INSTANCE;

private:
    constexpr TunnelTypeOpenConnect() = default;
};

class TunnelTypeOpenVPN243 final : public TunnelType
{
public:
    QString getName() const override { return QStringLiteral("OpenVPN"); }
    static TunnelTypeOpenVPN243 INSTANCE;

private:
    constexpr TunnelTypeOpenVPN243() = default;
};

class TunnelTypeIpSec final : public TunnelType
{
public:
    QString getName() const override { return QStringLiteral("IpSec"); }
    static TunnelTypeIpSec INSTANCE;

private:
    constexpr TunnelTypeIpSec() = default;
};

class TunnelTypeWireGuard final : public TunnelType
{
public:
    QString getName() const override { return QStringLiteral("WireGuard"); }
    static TunnelTypeWireGuard INSTANCE;

private:
    constexpr TunnelTypeWireGuard() = default;
};
