// "configs2.csv": the public OpenVPN sites, one a line. Every site it makes
// names OpenVPN files only inside the configuration directory.

#include "config/backendsettings.h"
#include "config/halvorenconfig.h"
#include "config/halvorenserversite.h"
#include "support/appfuzz.h"

// Writes the input as the sites file into a fresh configuration directory, has HalvorenConfig load
// it, and looks at the file each site names for UDP and TCP.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::initApplication();
    const QDir dir = Fuzz::freshConfigDirectory();
    const QByteArray csv = Fuzz::bytes(data, size);
    Fuzz::writeFile(dir.filePath(HalvorenConfig::OPENVPN_SITES_FILE), csv);
    BackendSettings settings;
    const QList<HalvorenServerSite> sites = HalvorenConfig::getOpenVpnServerSites(settings);
    // The last line may lack a newline: "a\nb" holds one newline but two lines, so up to two sites
    // pass.
    FUZZ_CHECK(sites.size() <= csv.count('\n') + 1, "more sites than lines");
    const QString base = QDir::cleanPath(dir.absolutePath());
    for (const HalvorenServerSite& site : sites) {
        for (const auto protocol : {ServerSiteProperties::UDP, ServerSiteProperties::TCP}) {
            const QFileInfo file = site.getOpenVpnConfigFile(protocol);
            if (file.filePath().isEmpty())
                continue;
            // Both sides are cleaned absolute directories, so a ".." in the name is resolved
            // before the comparison, and a subdirectory fails too.
            FUZZ_CHECK(QDir::cleanPath(file.absolutePath()) == base,
                       "an OpenVPN file outside the configuration: " + file.filePath().toStdString());
        }
        site.getId();
    }
    return 0;
}
