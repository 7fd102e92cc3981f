#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

class BackendSettings;

// Reader of "wstunnel.json": the ports of the websocket tunnel and the
// OpenVPN ports reachable through it, per city and for dedicated-IP sites.
// The shipped configuration has no such file; every answer is then empty.
class WsTunnelJson
{
public:
    static const QString CONFIG_FILE;

    // Loads the file from the configuration directory of the settings.
    explicit WsTunnelJson(BackendSettings& settings);
    explicit WsTunnelJson(const QByteArray& json);

    bool supportsWsTunnel(const QString& countryCode, const QString& city) const;
    // For dedicated-IP sites.
    QList<int> getDefaultPorts() const;
    QList<int> getDefaultRemoteOpenVpnPorts() const;
    QList<int> getPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const;
    QList<int> getRemoteOpenVpnPortsByCountryCodeAndCity(const QString& countryCode, const QString& city) const;

private:
    QJsonObject m_root;
};
