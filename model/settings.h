#pragma once

#include "model/geolocation.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

#include <functional>

class ConnectionPreferences;
class LogHandlerOption;
class TunnelType;
class UserStatistics;

// The application's one persistent store, over the platform's native
// settings. Most keys live in the group "preferences"; a fixed set of keys
// and groups lives at the root. Between two operations the QSettings member
// is always inside "preferences": an operation on a root key steps out for
// its work only (see RootScope). Objects are short-lived and built on the
// stack wherever a value is needed; they all share one store.
//
// The store also holds account secrets, so its file is kept readable by
// its owner only.
class Settings
{
public:
    Settings();
    // Writes what is pending, see syncPrivately().
    virtual ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Whether a save can land: the file opens for writing, and its folder
    // takes a new file of the store's size (a save writes the store anew
    // beside the file and renames it over).
    bool isPreferenceFileWritable() const;
    QString fileName() const;
    // Writes what is pending now; false when the write did not land.
    bool save();
    // Rewrites the file so that it belongs to the running user. The new file
    // is written beside the old one and renamed over it, so a failure on the
    // way leaves the old file as it was.
    bool recoverPreferenceFilePermission();
    // Empties the store but keeps the install id, the installed
    // configuration, the layout version and the user's location.
    virtual void clear();

    GeoLocation getMyLocation() const;
    void setMyLocation(const GeoLocation& location);
    bool hasMyLocation() const;

    bool hasConfigDir() const;
    QDir configDir() const;

    TunnelType& getDefaultTunnelType() const;
    void setDefaultTunnelType(const TunnelType& tunnelType);

    QString defaultServerSite() const;
    QString defaultServerSiteConnectionParameters() const;
    void setDefaultServerSiteConnectionParameters(const QString& serverSiteId);
    void removeDefaultServerSite();

    bool wasMigrationFromVersion7Necessary() const;
    void resetWasMigrationFromVersion7Necessary();
    bool wasMigrationFromVersion8Necessary() const;
    void resetWasMigrationFromVersion8Necessary();

    // Per server site, keyed by the site id.
    void setPinnedIP(const QString& serverSiteId, const QHostAddress& address);
    QHostAddress getPinnedIP(const QString& serverSiteId) const;
    void setHasPinnedIP(const QString& serverSiteId, bool enabled);
    // Enabled and an address is stored.
    bool hasPinnedIP(const QString& serverSiteId) const;
    void forgetPinnedIP(const QString& serverSiteId);
    bool hasFavorite(const QString& serverSiteId) const;
    void setHasFavorite(const QString& serverSiteId);
    void forgetHasFavorite(const QString& serverSiteId);

    LogHandlerOption& getLogHandlerOption() const;
    void setLogHandlerOption(const LogHandlerOption& option);

    // The saved connection choice in the root group "connection-pref": the
    // preferences write and read that group themselves, on the store at its
    // root.
    void saveConnectionPreferences(const ConnectionPreferences* preferences);
    // Runs the reader on the store at its root; an empty reader throws
    // std::bad_function_call.
    QSharedPointer<ConnectionPreferences>
    getConnectionPreferences(const std::function<QSharedPointer<ConnectionPreferences>(QSettings&)>& reader) const;
    bool isDefaultServerSiteSavedInConnectionPreferences() const;

    // The usage statistics as stored; an empty map when none are.
    QVariantMap getUserStatisticsMap() const;
    void saveUserStatistics(const UserStatistics& statistics);

    // "/" cannot stand in a settings key: it would open a group.
    static QString escapeServerSiteId(const QString& serverSiteId);

    // Writes what `settings` (at the root of its store) holds pending; false
    // only when the write did not land, which is logged and handed to the
    // save-failure handler. The format error QSettings keeps of the file's
    // unreadable lines is no failure: it is logged once for each state of
    // the file. A file QSettings put in place cut short (a nearly full
    // disk) is a failure, and the old file is put back.
    static bool syncStore(QSettings& settings);
    // Called at each save that did not land, with the file's name; the GUI
    // application tells the user through it. Without one, failed saves are
    // only logged.
    static void setSaveFailureHandler(const std::function<void(const QString& fileName)>& handler);
    static QString publicServerSiteKey(const QString& serverSiteId, const QString& key);

    // Layout: these groups live at the root of the store, beside the root
    // keys below and the saved connection's group
    // (ConnectionPreferences::CONN_PREFERENCES_SETTINGS_KEY); every other key
    // lives inside PREFERENCES_GROUP.
    static const QString CONFIG_GROUP;
    static const QString CONNECT_GROUP;
    static const QString DNS_GROUP;
    static const QString LOGIN_GROUP;
    static const QString SERVER_SITES_GROUP;
    static const QString SAVED_NETWORK_ADAPTER_STATE_GROUP;
    static const QString PREFERENCES_GROUP;

    static const QString SETTING_VERSION_KEY;
    static const QString INSTALL_ID_KEY;
    static const QString CONFIG_DIR_KEY;
    static const QString MY_LOCATION_PREFIX;
    static const QString MIGRATION_FROM_VERSION7_KEY;
    static const QString TUNNEL_TYPE_KEY;
    static const QString DEFAULT_SERVER_SITE_ID;
    static const QString PINNED_IP_KEY;
    static const QString PINNED_IP_ENABLED_KEY;
    static const QString FAVORITE_KEY;
    static const QString LOG_HANDLER_OPTION_KEY;
    static const QString MIGRATION_FROM_VERSION8_KEY;

    // Leaves "preferences" for its lifetime, optionally entering a root
    // group, and puts the store back inside "preferences" however the scope
    // ends. Every operation on a root key or group works inside one; scopes
    // do not nest. Public for code that works on a store positioned in
    // "preferences" without being a Settings itself.
    class RootScope
    {
    public:
        explicit RootScope(QSettings& settings, const QString& rootGroup = QString());
        ~RootScope();
        RootScope(const RootScope&) = delete;
        RootScope& operator=(const RootScope&) = delete;

    private:
        QSettings& m_settings;
        bool m_inGroup;
    };

protected:
    // Writes pending changes now, into a file that is the owner's alone:
    // also when the file was removed since this object was made, which
    // QSettings would recreate with the default mode. False when the write
    // did not land.
    bool syncPrivately() const;

    // Mutable so that reads of root keys, which step out of "preferences"
    // and back, can stay const.
    mutable QSettings m_settings;

private:
    static void restrictStoreFile(const QString& fileName);
    // Tells one state of a file from another; empty when it is missing.
    static QByteArray fileState(const QString& fileName);
    // The file holds `keys` keys, each line complete.
    static bool isWholeStoreFile(const QString& fileName, qsizetype keys);
};
