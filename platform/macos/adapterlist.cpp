/*
 * Applies the Adapter operations to the whole list of network services. The list is built in full
 * before anything is changed, so a failed listing leaves both the servers and the saved lists
 * untouched.
 */
#include "platform/macos/adapterlist.h"

#include "platform/macos/networksetup.h"

#include <QSettings>

const QString AdapterList::SettingsGroup = QStringLiteral("saved-network-adapter-state");

QList<Adapter> AdapterList::adapterAddresses() const
{
    QList<Adapter> adapters;
    for (const QString& name : NetworkSetup().listAllNetworkServices())
        adapters.append(Adapter(name));
    return adapters;
}

void AdapterList::saveNameServers(const QString& key) const
{
    // Listed before the old state is removed: a listing that fails leaves
    // the earlier save as it was.
    const QList<Adapter> adapters = adapterAddresses();
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.beginGroup(key);
    // Otherwise entries of services that are gone or unreadable now would survive from the earlier
    // save and could be restored later.
    settings.remove(QString());
    for (const Adapter& adapter : adapters)
        adapter.saveNameServers(settings);
    settings.endGroup();
    settings.endGroup();
}

void AdapterList::restoreNameServers(const QString& key) const
{
    const QList<Adapter> adapters = adapterAddresses();
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    settings.beginGroup(key);
    // A service added since the save has no entry and is left alone; the saved entries stay for
    // another restore.
    for (const Adapter& adapter : adapters)
        adapter.restoreNameServers(settings);
    settings.endGroup();
    settings.endGroup();
}

void AdapterList::setNameServers(const QList<QString>& servers) const
{
    for (const Adapter& adapter : adapterAddresses())
        adapter.setNameServers(servers);
}

void AdapterList::removeNameServers() const
{
    for (const Adapter& adapter : adapterAddresses())
        adapter.removeNameServers();
}
