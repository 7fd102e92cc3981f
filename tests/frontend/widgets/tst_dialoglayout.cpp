/*
 * Opens the settings dialog and the two DNS list dialogs once per theme and gathers layout faults
 * as text instead of stopping at the first. Each test stores the theme before it builds a dialog,
 * shows the dialog, then calls look() for each state it brings the dialog into. look() appends to
 * m_faults, and the last check of the test demands that this list is empty. The configuration
 * directory is written once for the whole run, but its path is stored again before each test,
 * because init() clears the settings.
 */
#include "support/testsupport.h"

#include "config/backendsettings.h"
#include "fixtures/neutralosabstraction.h"
#include "fixtures/screenlayout.h"
#include "fixtures/serversitespages.h"
#include "fixtures/shots.h"
#include "fixtures/widgetfield.h"
#include "frontend/widgets/dnslistdialog.h"
#include "frontend/widgets/dnslistentrydialog.h"
#include "frontend/widgets/settingsdialog.h"
#include "frontend/widgets/settingswidget.h"
#include "messaging/recorders.h"
#include "model/dnslist.h"
#include "model/dnspreferenceaction.h"
#include "model/guisettings.h"
#include "model/serversiteproperties.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>

// The settings dialog's pages and the DNS list dialogs of both themes as
// they open (and, run with QT_SCALE_FACTOR=2, on a 2x display): no text
// cut, no widget over another or beyond its parent, the buttons off the
// dialog's edges, one text size in each group box.

namespace {

using TestSupport::field;

// Without dns2 the second address stays a null QHostAddress, which is the case of an entry with
// one server.
DnsListEntry dnsEntry(const QString& name, const QString& dns1, const QString& dns2 = QString())
{
    return DnsListEntry(name, QHostAddress(dns1), dns2.isEmpty() ? QHostAddress() : QHostAddress(dns2), true);
}

// Names the states and pictures only. Any value other than CLASSIC_THEME reads as modern.
QString themeName(GuiSettings::Theme theme)
{
    return theme == GuiSettings::CLASSIC_THEME ? QStringLiteral("classic") : QStringLiteral("modern");
}

} // namespace

class TestDialogLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // One text per faulty state, not per fault: three faults on one page make one element, so
    // size() counts states.
    QStringList m_faults;

    // Looks at the dialog as it is drawn now; the picture for `make shots`.
    void look(QWidget* dialog, const QString& state)
    {
        // The suffix keeps the pictures of a 2x run beside those of a plain run, as in
        // layout-dnslist-modern@2x.
        const bool doubled = dialog->devicePixelRatioF() > 1;
        Shots::save(dialog, QStringLiteral("layout-%1%2").arg(state, doubled ? QStringLiteral("@2x") : QString()));
        const QStringList faults = ScreenLayout::faults(dialog);
        // The final check of a test prints only the number of faulty states, so the log written
        // here is where the faults themselves can be read.
        for (const QString& fault : faults)
            qInfo().noquote() << state << fault;
        if (!faults.isEmpty())
            m_faults << state + QStringLiteral(":\n    ") + faults.join(QStringLiteral("\n    "));
    }

    // Gives false when the window isn't exposed before the timeout. Callers wrap it in QVERIFY, so
    // that no dialog is judged before it is on screen.
    static bool showAndWait(QWidget* dialog)
    {
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ServerSitesPages::writeConfiguration(m_config.path()));
        // The application's font, as the front end sets it up.
        QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(":/resources/Roboto-Regular.ttf")) >= 0);
        // Set before any dialog exists, since the width of a text, and so whether it is cut,
        // depends on the font.
        QApplication::setFont(QFont(QStringLiteral("Roboto")));
    }

    void init()
    {
        // QtTest calls init() before each data row too, so faults of the classic row don't count
        // against the modern one.
        m_faults.clear();
        TestSupport::clearSettings();
        // Has to come after the clearing, or the path would be gone when a test builds its dialog.
        QSettings().setValue("config/configDir", m_config.path());
    }

    void themes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("classic") << int(GuiSettings::CLASSIC_THEME);
        QTest::newRow("modern") << int(GuiSettings::MODERN_THEME);
    }

    // Every page, with both server lists and a custom proxy filled in.
    void settingsPages_data() { themes_data(); }
    void settingsPages()
    {
        QFETCH(int, theme);
        // The constructor below takes no theme, so the choice has to be in the settings before the
        // dialog is built.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        {
            // The block ends the life of this settings object before the dialog is created and
            // reads the values.
            BackendSettings settings;
            settings.setServerSitesWithDedicatedIp(
                {ServerSitesPages::dedicatedSite(m_config.path(), QStringLiteral("DEU"), "Office", "198.51.100.4")});
            settings.setServerSitesWithWireGuardConfigFile(
                {ServerSitesPages::wireGuard("NLD", "Home", "203.0.113.20")});
            settings.setProxySettings(ServerSiteProperties::PROXY_CUSTOM);
            settings.setProxyAddress(QStringLiteral("192.0.2.7"));
            settings.setProxyPort(QStringLiteral("3128"));
        }
        NeutralOsAbstraction os;
        RecordingBackend backend;
        SettingsDialog dialog(nullptr, os, backend, false, true);
        QVERIFY(showAndWait(&dialog));
        auto* stack = field<QStackedWidget>(&dialog, "stackedWidget");
        // Relies on the page buttons having the same order as the pages of the stack: button 0
        // opens page 0. The state is named after the page that is current once the click is done.
        for (int page = 0; page < stack->count(); ++page) {
            dialog.settingsWidget()->pageButtons().at(page)->click();
            look(&dialog, QStringLiteral("settings-%1-%2")
                              .arg(themeName(GuiSettings::Theme(theme)), stack->currentWidget()->objectName()));
        }
        // Checked after the loop because QVERIFY2 leaves the function when it fails, which would
        // hide the faults of later pages.
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }

    // The list with the presets, the two fixed entries and the user's own,
    // and the entry dialog with and without its warning.
    void dnsDialogs_data() { themes_data(); }
    void dnsDialogs()
    {
        QFETCH(int, theme);
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        const QString suffix = themeName(GuiSettings::Theme(theme));
        DnsList custom(QList<DnsListEntry>{dnsEntry("Mine", "192.0.2.7", "192.0.2.8"), dnsEntry("Home", "192.0.2.53")});
        QSet<DnsListEntry> shown;
        for (const DnsListEntry& entry : std::as_const(custom))
            shown.insert(entry);
        // The two fixed entries go into the shown set alone; the custom list doesn't hold them.
        shown.insert(DnsPreferenceAction::getDnsPreferenceActionVpn().getDnsListEntry());
        shown.insert(DnsPreferenceAction::getDnsPreferenceActionAdBlocking().getDnsListEntry());

        DnsListDialog list(custom, shown, {}, nullptr);
        QVERIFY(showAndWait(&list));
        look(&list, QStringLiteral("dnslist-") + suffix);

        DnsListEntryDialog entry(nullptr);
        // Two names are taken, and the empty entry stands for a new one with nothing filled in.
        entry.setListEntryToEdit({QStringLiteral("Google"), QStringLiteral("Mine")}, DnsListEntry());
        QVERIFY(showAndWait(&entry));
        field<QLineEdit>(&entry, "nameNS")->setText(QStringLiteral("Office"));
        field<QLineEdit>(&entry, "dns1Address")->setText(QStringLiteral("192.0.2.7"));
        look(&entry, QStringLiteral("dnsentry-") + suffix);
        // "Office" was free, while "Mine" is among the taken names, so the warning now needs room
        // in the same form.
        field<QLineEdit>(&entry, "nameNS")->setText(QStringLiteral("Mine"));
        look(&entry, QStringLiteral("dnsentry-inuse-") + suffix);
        QVERIFY2(m_faults.isEmpty(), qPrintable(QStringLiteral("faults in %1 states").arg(m_faults.size())));
    }
};

HALVOREN_TEST_MAIN(TestDialogLayout)
#include "tst_dialoglayout.moc"
