#pragma once

#include "config/stealthproxy.h"
#include "config/zip_archive.h"
#include "model/stealthproxyinfolist.h"

#include <QList>

// The back end's access to the installed service configuration.
class HalvorenConfig
{
public:
    // Whether "config/configDir" names an existing directory.
    static bool hasValidConfig();

    // Removes the installed configuration. Only the application's own
    // configuration directory is ever deleted; a recorded directory
    // elsewhere is left on disk and only forgotten.
    static void remove();

    // The stealth proxies of "configs-stealth-proxies.csv", in file order.
    // The list is read and deciphered anew on every call; a missing
    // configuration or file gives an empty list, an invalid entry is
    // logged (without its password) and left out. Neither throws.
    static QList<StealthProxy> getStealthProxies();
    // Country code and city of every entry, valid or not, for the user's
    // choice.
    static StealthProxyInfoList getStealthProxiesInfo();

    static const QString STEALTH_PROXIES_FILE;
    // An installed member is never larger than the archive lets it be.
    static constexpr qint64 STEALTH_PROXIES_LIMIT = zip_archive::MAX_MEMBER_SIZE;
};
