/*
 * Counts uses per server site in one shared instance and moves the counts to and from the
 * settings. The stored form is a map within a map: USER_STATISTICS holds SERVER_FRECUENCY_USAGE,
 * which holds one count per site id. Loading stored counts replaces those in memory, including
 * usages not yet saved.
 */
#include "userstatistics.h"

#include "model/guisettings.h"
#include "model/serversiteinterface.h"

#include <QDebug>
#include <QSettings>

#include <exception>

const QString UserStatistics::USER_STATISTICS = QStringLiteral("user-statistics");
// The stored text is spelled differently from the constant's name; changing it would leave
// existing counts unread.
const QString UserStatistics::SERVER_FRECUENCY_USAGE = QStringLiteral("serverFrequencyUsage");
UserStatistics UserStatistics::INSTANCE;

UserStatistics* UserStatistics::getUserStatistics()
{
    return &INSTANCE;
}

void UserStatistics::initUserStatistics()
{
    INSTANCE.fillStatisticsFromSettings();
}

void UserStatistics::initEmptyUserStatistics()
{
    INSTANCE.clearInternalStatistics();
}

void UserStatistics::fillStatisticsFromSettings()
{
    try {
        const QVariantMap stored = GuiSettings().getUserStatisticsMap();
        if (!stored.contains(SERVER_FRECUENCY_USAGE)) {
            return;
        }
        serverFrequencyUsage = convertMapQVariantToUInt(stored.value(SERVER_FRECUENCY_USAGE).toMap());
    } catch (const std::exception&) {
        qDebug() << "Warning: could not recover user statistics.";
        // Also saves the empty map over the one that could not be read.
        resetStatistics();
    }
}

void UserStatistics::addOneUsageToServer(const ServerSiteInterface& serverSite)
{
    // A site without an entry is first inserted with 0, so its first use makes 1.
    serverFrequencyUsage[serverSite.getId()] += 1;
}

void UserStatistics::saveUserStatistics()
{
    GuiSettings().saveUserStatistics(*this);
}

void UserStatistics::writeToSettings(QSettings& settings) const
{
    QVariantMap statistics;
    statistics.insert(SERVER_FRECUENCY_USAGE, convertMapUIntToQVariant(serverFrequencyUsage));
    settings.setValue(USER_STATISTICS, statistics);
}

void UserStatistics::resetStatistics()
{
    clearInternalStatistics();
    saveUserStatistics();
}

void UserStatistics::clearInternalStatistics()
{
    serverFrequencyUsage.clear();
}

QMap<QString, uint> UserStatistics::getServerFrecuencyUsage() const
{
    return serverFrequencyUsage;
}

QMap<QString, uint> UserStatistics::convertMapQVariantToUInt(const QVariantMap& map) const
{
    QMap<QString, uint> counts;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool ok = false;
        const uint count = it.value().toUInt(&ok);
        // A failed conversion yields 0 and would otherwise pass for a real count: "12" is kept as
        // 12, "abc" is left out.
        if (ok) {
            counts.insert(it.key(), count);
        }
    }
    return counts;
}

QVariantMap UserStatistics::convertMapUIntToQVariant(const QMap<QString, uint>& map) const
{
    QVariantMap variants;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        variants.insert(it.key(), QVariant(it.value()));
    }
    return variants;
}
