#pragma once

#include <QString>

#include <functional>

class BackendSettings;
class QSettings;

// The steps that bring a settings store of an older layout up to the
// current one; BackendSettings runs them, one version at a time, through
// its operations of the same names (BackendSettings::migrate). Step N turns
// a store of version N into one of version N + 1.
//
// A stored entry that a step cannot migrate is logged and left as it was;
// the other entries and the later steps go on, so one bad value never
// keeps the back end from starting.
class SettingsMigration
{
public:
    // The store is the settings' own, inside "preferences" between two
    // operations; each step leaves it there again.
    SettingsMigration(BackendSettings& settings, QSettings& store);

    void migrateFromVersion1();
    void migrateFromVersion2();
    void migrateFromVersion3();
    void migrateFromVersion4();
    void migrateFromVersion5();
    void migrateFromVersion6();
    void migrateFromVersion7();
    void migrateFromVersion8();
    void migrateFromVersion9();
    void migrateFromVersion10();
    void migrateFromVersion11();
    void migrateFromVersion12();
    void migrateFromVersion13();

private:
    // Runs the migration of one stored entry; a failure is logged and the
    // entry skipped.
    void migrateEntry(const QString& entry, const std::function<void()>& work);

    BackendSettings& m_settings;
    QSettings& m_store;
};
