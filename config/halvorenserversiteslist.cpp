/*
 * Finds sites by scanning the list and comparing the id each one reports, so list order decides
 * between duplicates and no index needs updating.
 */
#include "halvorenserversiteslist.h"

#include <algorithm>
#include <stdexcept>

HalvorenServerSitesList::HalvorenServerSitesList(const QList<HalvorenServerSite>& sites)
    : m_sites(sites)
{
}

bool HalvorenServerSitesList::isServerSiteWithIdPresent(const QString& id) const
{
    return std::any_of(m_sites.cbegin(), m_sites.cend(),
                       [&id](const HalvorenServerSite& site) { return site.getId() == id; });
}

HalvorenServerSite HalvorenServerSitesList::getServerSiteById(const QString& id) const
{
    for (const HalvorenServerSite& site : m_sites) {
        if (site.getId() == id) {
            return site;
        }
    }
    return HalvorenServerSite();
}

HalvorenServerSite& HalvorenServerSitesList::getReferenceToServerSiteByIdOrThrowException(const QString& id)
{
    // Looping over the non-const list first detaches it from its copies, so edits through the
    // returned reference reach this list alone; a later append may invalidate that reference.
    for (HalvorenServerSite& site : m_sites) {
        if (site.getId() == id) {
            return site;
        }
    }
    throw std::invalid_argument(QStringLiteral("No ServerSite with the id: %1").arg(id).toStdString());
}
