#pragma once

#include "config/halvorenserversite.h"

#include <QList>
#include <QString>

// The back end's server sites in their order, with look-up by id. Copies
// share the list until one of them changes it.
class HalvorenServerSitesList
{
public:
    HalvorenServerSitesList() = default;
    explicit HalvorenServerSitesList(const QList<HalvorenServerSite>& sites);

    QList<HalvorenServerSite> getAllServers() const { return m_sites; }
    bool isServerSiteWithIdPresent(const QString& id) const;
    // The first site with the id; the null site (id "-") when none has it.
    HalvorenServerSite getServerSiteById(const QString& id) const;
    // The first site with the id; throws std::invalid_argument when none
    // has it, so ask isServerSiteWithIdPresent first.
    HalvorenServerSite& getReferenceToServerSiteByIdOrThrowException(const QString& id);
    void append(const HalvorenServerSite& site) { m_sites.append(site); }
    // The index must be in range.
    HalvorenServerSite& operator[](int index) { return m_sites[index]; }
    int size() const { return static_cast<int>(m_sites.size()); }

private:
    QList<HalvorenServerSite> m_sites;
};
