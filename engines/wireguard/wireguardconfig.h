#pragma once

#include <QFileInfo>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

// A user's WireGuard configuration file, checked and split into its values.
class WireGuardConfig
{
public:
    static const int CONFIG_FILE_MAX_SIZE;

    WireGuardConfig();
    // Throw WireGuardException when the file or text is not a valid configuration.
    WireGuardConfig(const QString& countryCode, const QString& comment, const QFileInfo& file);
    WireGuardConfig(const QString& countryCode, const QString& comment, const QString& configuration);

    static bool isWireGuardConfigFileValid(const QString& path);

    bool readConfigurationFile(const QFileInfo& file);
    bool readConfiguration(const QString& text);

    QString configuration;
    QString countryCode;
    QString comment;
    QString privateKey;
    QHostAddress address;
    int addressPrefixLength = 0;
    QList<QHostAddress> dnsServers;
    QString publicKey;
    QString presharedKey;
    QList<QHostAddress> allowedIps;
    QList<int> allowedIpsPrefixLengths;
    int persistentKeepalive = 0;
    QString endpointHost;
    int endpointPort = 51820;

private:
    bool parseLine(const QString& line);
};

Q_DECLARE_METATYPE(WireGuardConfig)
