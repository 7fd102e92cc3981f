#pragma once

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QString>

// The resolver file: which name servers the system uses right now. Open
// only during a read.
class ResolvConf
{
public:
    ResolvConf();
    explicit ResolvConf(const QString& path);

    // The lines without their ends; empty when the file cannot be opened.
    QList<QString> currentContentAsLines();
    // The addresses of the "nameserver " lines, in file order, duplicates
    // included; null addresses and 0.0.0.0 are left out with a warning.
    QList<QHostAddress> getCurrentDNSAddresses();
    // The same list: the file does not tell interfaces apart.
    QList<QHostAddress> getCurrentDNSAddressesForInterfaceName(const QString& name);

private:
    QFile m_file;
};
