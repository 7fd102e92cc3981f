#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

// networksetup did not start, did not finish in time, or failed.
class NetworkSetupFailed : public std::exception
{
public:
    NetworkSetupFailed(const QString& reason, const QString& info);

    QString toString() const { return m_message; }
    QString getInfo() const { return m_info; }

private:
    QString m_message;
    QString m_info;
};

// Reads the network services and their DNS servers by running networksetup
// itself, without root. Made on the stack for each use.
class NetworkSetup
{
public:
    // Limits of one run, in seconds. Tests shorten them.
    struct TimeLimits
    {
        int start = 30;
        int finish = 30;
    };
    static void setTimeLimits(const TimeLimits& limits);

    NetworkSetup();
    virtual ~NetworkSetup();

    // Every service, enabled or not, in networksetup's order. Both throw
    // NetworkSetupFailed.
    QStringList listAllNetworkServices();
    // The service's static DNS servers; empty when it takes them from DHCP.
    QStringList getDnsServers(const QString& serviceName);

    // The service names of a listing: the header line dropped, the "*" of a
    // disabled service removed.
    static QStringList servicesOfListing(const QByteArray& output);
    // The lines of a DNS listing that are wholly an IP address.
    static QStringList serversOfListing(const QByteArray& output);

private:
    QByteArray run(const QStringList& arguments);
};
