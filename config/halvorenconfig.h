#pragma once

#include "config/cipherpair.h"
#include "config/stealthproxy.h"
#include "config/zip_archive.h"
#include "model/geolocation.h"
#include "model/stealthproxyinfolist.h"

#include <QList>
#include <QString>
#include <QStringList>

class BackendSettings;
class HalvorenServerSite;
class HalvorenServerSitesList;

// The back end's access to the installed service configuration. It keeps
// nothing: every call reads the settings and the files anew, so build one
// (or call the operations on the class) wherever an answer is needed.
class HalvorenConfig
{
public:
    // Every site the user can choose: the dedicated-IP sites, then the
    // sites of the user's WireGuard files, then the public sites of the
    // configuration (the rows of "configs2.csv", with the OpenConnect and
    // WireGuard cities merged in). Empty while no configuration is set.
    static QList<HalvorenServerSite> getServerSites();
    static QList<HalvorenServerSite> getServerSites(BackendSettings& settings);
    static HalvorenServerSitesList getServerSitesList();

    static QList<HalvorenServerSite> getDedicatedIpSites(BackendSettings& settings);
    static QList<HalvorenServerSite> getWireguardCustomConfigSites(BackendSettings& settings);
    // The rows of "configs2.csv" in file order. Header rows and rows of
    // fewer than six fields are skipped; an OpenVPN file name that is not
    // a plain file name is logged and not used.
    static QList<HalvorenServerSite> getOpenVpnServerSites(BackendSettings& settings);
    static QList<HalvorenServerSite> getOpenConnectServerSites(BackendSettings& settings);
    static QList<HalvorenServerSite> getWireGuardServerSites(BackendSettings& settings);

    // "YES" or "TRUE" in any case; the text is not trimmed.
    static bool toBool(const QString& text);
    // Latitude and longitude in the C number format; when either does not
    // convert (logged), the location 0, 0.
    static GeoLocation toGeoLocation(const QString& latitude, const QString& longitude);

    // The host names of every site's UDP OpenVPN servers, WireGuard servers
    // and dedicated IP, sorted (with case) and without repeats.
    static QStringList getHostNamesFromHalvorenServerSites();

    // Whether "config/configDir" names an existing directory.
    static bool hasValidConfig();

    // Removes the installed configuration. Only the application's own
    // configuration directory is ever deleted; a recorded directory
    // elsewhere is left on disk and only forgotten.
    static void remove();

    // The stealth proxies of "configs-stealth-proxies.csv", in file order.
    // The list is read and deciphered anew on every call, with the pair
    // given (by default the build's); a missing configuration or file, or a
    // pair of the wrong length, gives an empty list, an invalid entry is
    // logged (without its password) and left out. Neither throws.
    static QList<StealthProxy> getStealthProxies(const CipherPair& pair = CipherPair::stealthProxies());
    // Country code and city of every entry, valid or not, for the user's
    // choice.
    static StealthProxyInfoList getStealthProxiesInfo(const CipherPair& pair = CipherPair::stealthProxies());

    static const QString OPENVPN_SITES_FILE;
    static const QString STEALTH_PROXIES_FILE;
    // An installed member is never larger than the archive lets it be.
    static constexpr qint64 OPENVPN_SITES_LIMIT = zip_archive::MAX_MEMBER_SIZE;
    static constexpr qint64 STEALTH_PROXIES_LIMIT = zip_archive::MAX_MEMBER_SIZE;
};
