#pragma once

#include <QString>

// One shadowsocks server entry of a server site. The password is already
// deciphered: it is a secret of the configuration and is never logged.
struct ShadowSocksConfig
{
    QString method;
    int serverPort = 0;
    int timeout = 0;
    QString password;

    bool operator==(const ShadowSocksConfig& other) const = default;
};
