#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>

// The environment a tunnel program hands over when its device comes up or
// goes down: pushed options, the tunnel gateway and the device name.
class PushedOptions
{
public:
    PushedOptions() = default;

    void setUpDown(const QString& upDown) { m_upDown = upDown; }
    QString getUpDown() const { return m_upDown; }

    // One "name=value" text; the value may itself hold "=".
    void addOption(const QString& option);
    QString getOption(const QString& name) const;
    QHash<QString, QString> getOptions() const { return m_options; }

    QList<QString> getForeignOptions() const;
    QList<QString> getDnsServers() const;
    bool hasDnsServers() const { return !getDnsServers().isEmpty(); }
    QHostAddress getRouteVPNGateway() const;
    QString getInterfaceName() const;

private:
    QHash<QString, QString> m_options;
    QString m_upDown;
};
