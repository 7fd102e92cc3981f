#include "defaultserverstage.h"

#include "model/settings.h"

void DefaultServerStage::stageDefault(const QString& serverSiteId)
{
    m_kind = Kind::Set;
    m_serverSiteId = serverSiteId;
}

void DefaultServerStage::stageRemoval()
{
    m_kind = Kind::Remove;
    m_serverSiteId.clear();
}

void DefaultServerStage::drop()
{
    m_kind = Kind::None;
    m_serverSiteId.clear();
}

QString DefaultServerStage::effectiveDefault(const Settings& settings) const
{
    switch (m_kind) {
    case Kind::Set:
        return m_serverSiteId;
    case Kind::Remove:
        return QString();
    case Kind::None:
        break;
    }
    return settings.defaultServerSite();
}

void DefaultServerStage::apply(Settings& settings)
{
    switch (m_kind) {
    case Kind::Set:
        settings.setDefaultServerSiteConnectionParameters(m_serverSiteId);
        break;
    case Kind::Remove:
        settings.removeDefaultServerSite();
        break;
    case Kind::None:
        break;
    }
    drop();
}
