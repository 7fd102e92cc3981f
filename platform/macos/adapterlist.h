#pragma once

#include "platform/macos/adapter.h"

#include <QList>
#include <QString>

// Every network service at once. Each operation lists the services and
// reads their servers anew. Saved lists live at the root of the
// application's settings:
//   saved-network-adapter-state/<key>/<service>/staticNameServers
// Throws NetworkSetupFailed when the services cannot be listed and
// KalvixFailed when a change fails; services after a failing one keep
// their servers.
class AdapterList
{
public:
    static const QString SettingsGroup;

    QList<Adapter> adapterAddresses() const;

    // A new save under a key first removes everything saved under it.
    void saveNameServers(const QString& key) const;
    void restoreNameServers(const QString& key) const;
    void setNameServers(const QList<QString>& servers) const;
    void removeNameServers() const;
};
