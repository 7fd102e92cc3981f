#pragma once

#include <QList>
#include <QSettings>
#include <QString>

// One network service and its static DNS servers as read when the object
// was made. A service whose servers could not be read is neither saved nor
// compared: nothing about it is known.
class Adapter
{
public:
    explicit Adapter(const QString& name);

    QString getAdapterName() const { return m_adapterName; }
    QList<QString> getStaticNameServers() const { return m_staticNameServers; }
    bool isKnown() const { return m_known; }

    // Under "<name>/staticNameServers" in the settings' current group.
    void saveNameServers(QSettings& settings) const;
    // Throw KalvixFailed when the helper tool fails.
    void setNameServers(const QList<QString>& servers) const;
    void restoreNameServers(QSettings& settings) const;
    void removeNameServers() const;

private:
    QString key() const;

    QString m_adapterName;
    QList<QString> m_staticNameServers;
    bool m_known = true;
};
