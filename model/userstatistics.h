#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

class QSettings;
class ServerSiteInterface;

// How often the user has started a connection to each server site, by site
// id; the usage order of the server list sorts by it. One process-wide
// instance, shared by front end and back end; counts grow in memory and are
// written when the back end saves them.
class UserStatistics
{
public:
    UserStatistics(const UserStatistics&) = delete;
    UserStatistics& operator=(const UserStatistics&) = delete;

    static UserStatistics* getUserStatistics();
    // Loads the instance from the store.
    static void initUserStatistics();
    // Empties the instance without saving.
    static void initEmptyUserStatistics();

    // Replaces the counts by the stored ones; leaves them as they are when
    // none are stored. Values that are no count are dropped.
    void fillStatisticsFromSettings();
    // In memory only.
    void addOneUsageToServer(const ServerSiteInterface& serverSite);
    void saveUserStatistics();
    void writeToSettings(QSettings& settings) const;
    // Empties the counts and stores the empty map at once.
    void resetStatistics();
    void clearInternalStatistics();
    QMap<QString, uint> getServerFrecuencyUsage() const;

    QMap<QString, uint> convertMapQVariantToUInt(const QVariantMap& map) const;
    QVariantMap convertMapUIntToQVariant(const QMap<QString, uint>& map) const;

    static const QString USER_STATISTICS;
    static const QString SERVER_FRECUENCY_USAGE;
    static UserStatistics INSTANCE;

private:
    UserStatistics() = default;

    QMap<QString, uint> serverFrequencyUsage;
};
