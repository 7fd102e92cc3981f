/*
 * Answers a row's properties from its own copy of the site, looking up country name and flag by
 * the site's country code on each read. A change of the favourite goes to the settings first and
 * from there back into the copy.
 */
#include "qmlguiserver.h"

#include "model/countrycode.h"
#include "model/guisettings.h"
#include "model/tunneltype.h"

QmlGuiServer::QmlGuiServer(const ServerSiteDetails& site)
    : m_site(site)
{
}

QString QmlGuiServer::getId() const
{
    return m_site.getId();
}

QString QmlGuiServer::getCityName() const
{
    return m_site.getCityName();
}

QString QmlGuiServer::getCountryName() const
{
    return CountryCode::findByIsoCode(m_site.getCountryCode())->getCountryName();
}

QString QmlGuiServer::getFlag() const
{
    return CountryCode::findByIsoCode(m_site.getCountryCode())->getFlag();
}

QString QmlGuiServer::getFlagSvg() const
{
    QString flag = getFlag();
    // replace changes the string in place, hence the local copy. A name such as de.png becomes
    // de.svg; one without .png stays as it is.
    return flag.replace(QStringLiteral(".png"), QStringLiteral(".svg"));
}

QString QmlGuiServer::getHostAddress() const
{
    return m_site.dedicatedIp();
}

bool QmlGuiServer::isPinned() const
{
    return m_site.hasPinnedIp();
}

bool QmlGuiServer::isDedicated() const
{
    return m_site.hasDedicatedIp();
}

bool QmlGuiServer::isWireGuardSupported() const
{
    return m_site.isTunnelSupported(*TunnelType::WIREGUARD());
}

bool QmlGuiServer::isPinnedEnabled() const
{
    return m_site.isPinnedIpEnabled();
}

bool QmlGuiServer::isFavorite()
{
    return m_site.hasFavorite();
}

void QmlGuiServer::setFavorite(bool favorite)
{
    GuiSettings settings;
    if (favorite)
        settings.setHasFavorite(m_site.getId());
    else
        settings.forgetHasFavorite(m_site.getId());
    // Must follow the write and precede the signal, as the screen reads isFavorite again when
    // notified.
    m_site.refresh(settings);
    emit favoriteChanged();
}
