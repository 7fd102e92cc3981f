/*
 * Checks that GuiSettings keeps each preference under its exact key and answers with the right
 * default, and that some answers also depend on the tray or on accessibility. Most tests write
 * through one GuiSettings object and then look at the same store through a separate QSettings, so
 * the text on disk is tested as well as the accessors. Where old data matters, as in migration()
 * and closedIds(), the order is reversed: raw values go in first and GuiSettings reads them. The
 * store is shared by the whole process, so init() calls clearSettings() before each test function
 * and each data row.
 */
#include "support/testsupport.h"

#include "frontend/controllers/guiserverfilter.h"
#include "frontend/controllers/guiserversitesorder.h"
#include "model/guisettings.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QQuickView>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QToolBar>

namespace {
// Exposes the group that the inherited m_settings is in. GuiSettings works with keys relative to
// "preferences", so a group left open or closed once too often would silently shift the path of
// every later read and write.
class ProbeGuiSettings : public GuiSettings
{
public:
    QString currentGroup() const { return m_settings.group(); }
};

// Takes the key relative to "preferences" and looks it up from the root with a fresh QSettings,
// independent of the group GuiSettings is in. QSettings objects on one store in one process see
// each other's changes at once, so no sync is needed. A missing key gives an invalid QVariant,
// which toInt() turns into 0.
QVariant stored(const QString& key)
{
    return QSettings().value(QStringLiteral("preferences/") + key);
}

// Member function pointers let one loop run the same checks on every row. They are called as
// (settings.*entry.get)(), where the outer parentheses are required because a call binds tighter
// than .* does.
struct BoolKey {
    const char* key;
    bool (GuiSettings::*get)() const;
    void (GuiSettings::*set)(bool);
    bool byDefault;
};

// The getters here report the bare preference. Their should... counterparts also depend on the
// tray and would not return what was just stored. The key texts are what existing users have on
// disk, so changing one loses the saved choice.
const QList<BoolKey> BOOL_KEYS{
    {"remember-window-geometry", &GuiSettings::getRememberWindowGeometry, &GuiSettings::setRememberWindowGeometry,
     false},
    {"pixel-ratio-toggle", &GuiSettings::getPixelRatioToggle, &GuiSettings::setPixelRatioToggle, false},
    {"start-minimized", &GuiSettings::isStartMinimizedSetInPreference, &GuiSettings::setStartMinimized, false},
    {"minimize-on-connect", &GuiSettings::isMinimizeOnConnectSetInPreference, &GuiSettings::setMinimizeOnConnect,
     false},
    {"close-to-tray", &GuiSettings::isCloseToTraySetInPreference, &GuiSettings::setCloseToTray, false},
    {"display-notifications", &GuiSettings::isDisplayNotificationsSetInPreference,
     &GuiSettings::setDisplayNotifications, true},
    {"accessibility-enabled", &GuiSettings::isAccessibility, &GuiSettings::setAccessibility, false},
    {"hide-from-dock", &GuiSettings::getHideFromDock, &GuiSettings::setHideFromDock, false},
    {"showLogToFileWarning", &GuiSettings::getShowLogToFileWarning, &GuiSettings::setShowLogToFileWarning, true},
    {"stillActiveWarningEnable", &GuiSettings::stillActiveWarningEnable, &GuiSettings::setStillActiveWarningEnable,
     true},
    {"showConnectingProcessDetails", &GuiSettings::showConnectingProcessDetails,
     &GuiSettings::setShowConnectingProcessDetails, false},
    {"isDisconnectWarningSetInPreference", &GuiSettings::isDisconnectWarningSetInPreference,
     &GuiSettings::setDisconnectWarning, true},
    {"hide-advertisements", &GuiSettings::areAdvertisementsHidden, &GuiSettings::hideAdvertisements, true},
};
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name.
class TestGuiSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::clearSettings(); }

    // Every key under its exact name inside "preferences", with its default
    // on an empty store.
    void keysAndDefaults()
    {
        ProbeGuiSettings settings;
        for (const BoolKey& entry : BOOL_KEYS) {
            const QString key = QLatin1String(entry.key);
            // Read before the first write, so the answer has to come from the default. The
            // opposite value is then stored, because writing the default would look the same as a
            // setter that does nothing. For "display-notifications" the sequence is true, store
            // false, read false.
            QVERIFY2((settings.*entry.get)() == entry.byDefault, entry.key);
            (settings.*entry.set)(!entry.byDefault);
            QVERIFY2(stored(key) == QVariant(!entry.byDefault), entry.key);
            QVERIFY2((settings.*entry.get)() == !entry.byDefault, entry.key);
            // Accessibility changes the theme answer; keep the others independent.
            (settings.*entry.set)(entry.byDefault);
        }
        QCOMPARE(settings.settingsDialogCurrentTabIndex(), 0);
        settings.setSettingsDialogCurrentTabIndex(4);
        QCOMPARE(stored(QStringLiteral("settings-dialog-current-tab-index")).toInt(), 4);
        QCOMPARE(settings.settingsDialogCurrentTabIndex(), 4);

        // Modern is expected only because the loop above has put accessibility back to false.
        QCOMPARE(settings.showTheme(), GuiSettings::MODERN_THEME);
        QCOMPARE(settings.showTrayTheme(), GuiSettings::MODERN_TRAY_THEME);
        settings.setTheme(GuiSettings::CLASSIC_THEME);
        settings.setTrayTheme(GuiSettings::CLASSIC_TRAY_THEME);
        // The numbers are compared, not the enumerators, because the numbers are what is stored.
        // Renumbering the enum would give saved settings another meaning.
        QCOMPARE(stored(QStringLiteral("showTheme")).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("showTrayTheme")).toInt(), 1);

        // Written for other tools or older versions, never read back.
        settings.setOpenGLSupported(false);
        QCOMPARE(stored(QStringLiteral("windowsOpenGLSupported")), QVariant(false));
        QVERIFY(settings.isOpenGLSupported());
        settings.setMinimizeToTray(true);
        QCOMPARE(stored(QStringLiteral("minimize-to-tray")), QVariant(true));
        QVERIFY(!settings.isMinimizeToTraySetInPreference());
        QVERIFY(!settings.shouldMinimizeToTray());
        settings.setTrayIconEnabled(false);
        QCOMPARE(stored(QStringLiteral("tray-icon-enabled")), QVariant(false));

        // After all these calls the object must still be inside its group.
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));
        QSettings raw;
        // This QSettings has no group open, so allKeys() returns full paths and a key written
        // outside "preferences" would show up here.
        for (const QString& key : raw.allKeys()) {
            QVERIFY2(key.startsWith(QStringLiteral("preferences/")), qPrintable(key));
        }
    }

    // Tests run offscreen, where the system offers no tray.
    void withoutTrayNothingGoesToTheTray()
    {
        // The expectations below hold only without a tray; QSKIP leaves the function at once.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            QSKIP("This platform offers a system tray");
        }
        GuiSettings settings;
        // Everything is switched on first. Starting minimized, minimizing on connect and closing
        // to the tray default to off, so without this step a false answer could simply be the
        // default.
        settings.setTrayIconEnabled(true);
        settings.setStartMinimized(true);
        settings.setMinimizeOnConnect(true);
        settings.setCloseToTray(true);
        settings.setDisplayNotifications(true);
        settings.setMinimizeToTray(true);
        QVERIFY(!settings.trayIconEnabled());
        QVERIFY(!settings.shouldStartMinimized());
        QVERIFY(!settings.shouldMinimizeOnConnect());
        QVERIFY(!settings.shouldCloseToTray());
        QVERIFY(!settings.shouldDisplayNotifications());
        QVERIFY(!settings.shouldMinimizeToTray());
        // The preferences themselves are kept for a system that has a tray.
        QVERIFY(settings.isStartMinimizedSetInPreference());
        QVERIFY(settings.isCloseToTraySetInPreference());
    }

    void accessibilityForcesTheClassicTheme()
    {
        GuiSettings settings;
        settings.setTheme(GuiSettings::MODERN_THEME);
        settings.setTrayTheme(GuiSettings::MODERN_TRAY_THEME);
        settings.setAccessibility(true);
        // The override covers the window theme only and is applied when reading. The stored value
        // stays 2, which is why switching accessibility off brings the modern theme back without
        // setting it again.
        QCOMPARE(settings.showTheme(), GuiSettings::CLASSIC_THEME);
        QCOMPARE(settings.showTrayTheme(), GuiSettings::MODERN_TRAY_THEME);
        QCOMPARE(stored(QStringLiteral("showTheme")).toInt(), 2);
        settings.setAccessibility(false);
        QCOMPARE(settings.showTheme(), GuiSettings::MODERN_THEME);
    }

    // An invalid QVariant stands for a store without a version key. Versions below 2 migrate,
    // while 2 and 3 must be left alone, so a newer store is never marked down to 2.
    void migration_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<bool>("migrates");
        QTest::newRow("no version is 1") << QVariant() << true;
        QTest::newRow("version 1") << QVariant(1) << true;
        QTest::newRow("version 2") << QVariant(2) << false;
        QTest::newRow("later version") << QVariant(3) << false;
    }

    void migration()
    {
        QFETCH(QVariant, version);
        QFETCH(bool, migrates);
        {
            // The version lies at the top level, outside "preferences". The inner scope ends this
            // writer before GuiSettings opens the store.
            QSettings raw;
            // Writing an invalid QVariant could still create the key, so the row without a version
            // has to skip the call.
            if (version.isValid()) {
                raw.setValue(QStringLiteral("guiSettingVersion"), version);
            }
            raw.setValue(QStringLiteral("preferences/enableQmlGui"), true);
            raw.setValue(QStringLiteral("preferences/showTheme"), 1);
        }
        // Registered only for rows that migrate, since Qt Test fails a function whose expected
        // message never arrives.
        if (migrates) {
            QTest::ignoreMessage(QtDebugMsg, "GuiSettingVersion updated to version 2");
        }
        ProbeGuiSettings settings;
        settings.guiMigrate();
        QCOMPARE(settings.currentGroup(), QStringLiteral("preferences"));

        QSettings raw;
        // The old key goes away only when a migration ran. In the row with version 3 both the key
        // and the number 3 survive, and the stored theme 1 reads as classic in every row.
        QCOMPARE(raw.contains(QStringLiteral("preferences/enableQmlGui")), !migrates);
        QCOMPARE(raw.value(QStringLiteral("guiSettingVersion")), migrates ? QVariant(2) : version);
        QCOMPARE(settings.showTheme(), GuiSettings::CLASSIC_THEME);
        // A second start finds nothing to do.
        settings.guiMigrate();
    }

    void closedIds()
    {
        {
            QSettings raw;
            // QSettings arrays count from 1 on disk: array index 0 becomes "closed-banner/1/id".
            // endArray() then writes "size", here 4.
            raw.beginWriteArray(QStringLiteral("preferences/closed-banner"));
            int index = 0;
            // The third id is the largest qint64, which would be damaged by a detour through int
            // or double.
            for (const char* id : {"17", "abc", "9223372036854775807", "-5"}) {
                raw.setArrayIndex(index++);
                raw.setValue(QStringLiteral("id"), QLatin1String(id));
            }
            raw.endArray();
        }
        GuiSettings settings;
        // Text that is no number reads as 0.
        QCOMPARE(settings.getClosedBannerIds(), (QSet<qint64>{17, 0, 9223372036854775807LL, -5}));
        // Follows from "abc" above: once unreadable text is in the list, id 0 counts as closed.
        QVERIFY(settings.wasBannerClosed(0));

        // Going from four entries to one must also delete the leftovers. The size alone would hide
        // entries 2 to 4 from readers but leave them in the store.
        settings.setClosedBannerIds({3});
        QCOMPARE(settings.getClosedBannerIds(), QSet<qint64>{3});
        QSettings raw;
        QCOMPARE(raw.value(QStringLiteral("preferences/closed-banner/size")).toInt(), 1);
        QCOMPARE(raw.value(QStringLiteral("preferences/closed-banner/1/id")).toString(), QStringLiteral("3"));
        QVERIFY(!raw.contains(QStringLiteral("preferences/closed-banner/2/id")));

        // Adding the same id twice keeps one entry. Advertisements and banners are separate lists,
        // so 42 must not appear among the banners.
        settings.addClosedAdvertisementId(42);
        settings.addClosedAdvertisementId(42);
        QCOMPARE(settings.getClosedAdvertisementIds(), QSet<qint64>{42});
        QVERIFY(settings.wasAdvertisementClosed(42));
        QVERIFY(!settings.wasAdvertisementClosed(43));
        QVERIFY(!settings.wasBannerClosed(42));

        settings.setClosedBannerIds({});
        QVERIFY(settings.getClosedBannerIds().isEmpty());
        QCOMPARE(raw.value(QStringLiteral("preferences/closed-banner/size")).toInt(), 0);
        QVERIFY(!raw.contains(QStringLiteral("preferences/closed-banner/1/id")));
    }

    void widgetWindowGeometry()
    {
        QMainWindow window;
        // QMainWindow finds a tool bar again by its object name when it restores state, so both
        // windows must use the same one. The second window starts with its bar at the top, and
        // only a real restore can move it to the left.
        auto* movedToolBar = new QToolBar(QStringLiteral("tools"), &window);
        movedToolBar->setObjectName(QStringLiteral("tools"));
        window.addToolBar(Qt::LeftToolBarArea, movedToolBar);
        window.setGeometry(40, 50, 640, 480);
        GuiSettings().saveWindowGeometry(&window);
        QVERIFY(!stored(QStringLiteral("window-geometry")).toByteArray().isEmpty());
        QVERIFY(!stored(QStringLiteral("window-state")).toByteArray().isEmpty());

        QMainWindow restored;
        auto* toolBar = new QToolBar(QStringLiteral("tools"), &restored);
        toolBar->setObjectName(QStringLiteral("tools"));
        restored.addToolBar(Qt::TopToolBarArea, toolBar);
        GuiSettings().restoreWindowGeometry(&restored);
        QCOMPARE(restored.size(), QSize(640, 480));
        QCOMPARE(restored.toolBarArea(toolBar), Qt::LeftToolBarArea);
    }

    void qmlWindowGeometry()
    {
        {
            QQuickView untouched;
            untouched.setGeometry(QRect(10, 20, 300, 200));
            // With nothing saved yet, restoring must leave the position, size and state of the
            // view as they are.
            GuiSettings().restoreQmlWindowGeometry(&untouched);
            QCOMPARE(untouched.geometry(), QRect(10, 20, 300, 200));
            QCOMPARE(untouched.windowStates(), Qt::WindowStates(Qt::WindowNoState));
        }

        QQuickView view;
        view.setGeometry(QRect(30, 60, 400, 300));
        // Geometry and state are stored under separate keys. The maximized state must not replace
        // the normal rectangle, or the view would have no size to return to.
        view.setWindowStates(Qt::WindowMaximized);
        GuiSettings().saveQmlWindowGeometry(&view);
        QCOMPARE(stored(QStringLiteral("qml-window-geometry")).toRect(), QRect(30, 60, 400, 300));
        QCOMPARE(stored(QStringLiteral("qml-window-state")).toInt(), int(Qt::WindowMaximized));

        QQuickView restored;
        GuiSettings().restoreQmlWindowGeometry(&restored);
        QCOMPARE(restored.geometry(), QRect(30, 60, 400, 300));
        QCOMPARE(restored.windowStates(), Qt::WindowStates(Qt::WindowMaximized));
    }

    void serverOrderAndFilterInPreferences()
    {
        GuiSettings settings;
        QCOMPARE(settings.getServerSitesOrder(), GuiServerSitesOrder::CUSTOMFIRSTORDER());
        QCOMPARE(settings.getServerSiteFilter().type, GuiServerFilter::ALL);

        settings.setServerSitesOrder(GuiServerSitesOrder::REVERSALALPHABETICALORDER());
        settings.setServerSiteFilter(GuiServerFilter(GuiServerFilter::REGION, Region::getRegionOceania()));
        // The order and the filter are saved as text, and the filter takes two keys, its type and
        // its region. Changing one of these texts would make earlier saved choices unreadable.
        QCOMPARE(stored(QStringLiteral("serversitesorder")).toString(), QStringLiteral("Reverse Alph."));
        QCOMPARE(stored(QStringLiteral("serversiteFilter/filterType")).toString(), QStringLiteral("region"));
        QCOMPARE(stored(QStringLiteral("serversiteFilter/filterRegion")).toString(), QStringLiteral("oceania"));
        QCOMPARE(settings.getServerSitesOrder(), GuiServerSitesOrder::REVERSALALPHABETICALORDER());
        QCOMPARE(settings.getServerSiteFilter().region, Region::getRegionOceania());
    }

    void docUrl()
    {
        const QString directory = QCoreApplication::applicationDirPath();
        QVERIFY(directory.startsWith(QLatin1Char('/')));
        const QString url = GuiSettings().getDocUrl(QStringLiteral("offline_warning.html"));
        QCOMPARE(url, QStringLiteral("file:///") + directory + QStringLiteral("/../Resources/doc/offline_warning.html"));
        QVERIFY(url.startsWith(QStringLiteral("file:////")));
    }
};

HALVOREN_TEST_MAIN(TestGuiSettings)
#include "tst_guisettings.moc"
