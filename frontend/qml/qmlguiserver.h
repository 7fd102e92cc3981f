#pragma once

#include "model/serversitedetails.h"

#include <QObject>
#include <QString>

// One row of the server-list screen: its own copy of a server site. Only
// the favourite changes while the row lives; a rebuild makes new rows.
class QmlGuiServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString serverId READ getId NOTIFY idChanged)
    Q_PROPERTY(QString cityName READ getCityName NOTIFY cityNameChanged)
    Q_PROPERTY(QString countryName READ getCountryName NOTIFY countryNameChanged)
    Q_PROPERTY(QString flag READ getFlag NOTIFY flagChanged)
    Q_PROPERTY(QString flagSvg READ getFlagSvg NOTIFY flagChanged)
    Q_PROPERTY(QString hostAddress READ getHostAddress NOTIFY hostAddressChanged)
    Q_PROPERTY(bool pinned READ isPinned NOTIFY pinnedChanged)
    Q_PROPERTY(bool dedicated READ isDedicated NOTIFY dedicatedChanged)
    Q_PROPERTY(bool wireGuardSupported READ isWireGuardSupported NOTIFY wireGuardSupportedChanged)
    Q_PROPERTY(bool isPinnedEnabled READ isPinnedEnabled NOTIFY isPinnedEnabledChanged)
    Q_PROPERTY(bool favorite READ isFavorite WRITE setFavorite NOTIFY favoriteChanged)

public:
    explicit QmlGuiServer(const ServerSiteDetails& site);

    QString getId() const;
    QString getCityName() const;
    QString getCountryName() const;
    QString getFlag() const;
    QString getFlagSvg() const;
    QString getHostAddress() const;
    bool isPinned() const;
    bool isDedicated() const;
    bool isWireGuardSupported() const;
    bool isPinnedEnabled() const;
    bool isFavorite();
    // Stores the choice in the settings and re-reads the site from them.
    void setFavorite(bool favorite);

    ServerSiteDetails& getServerSite() { return m_site; }

signals:
    void idChanged();
    void cityNameChanged();
    void countryNameChanged();
    void pinnedChanged();
    void dedicatedChanged();
    void flagChanged();
    void hostAddressChanged();
    void wireGuardSupportedChanged();
    void isPinnedEnabledChanged();
    void favoriteChanged();

private:
    ServerSiteDetails m_site;
};
