/*
 * Drives PersonalRemoteVpnEntryDialog through its child widgets, found by object name, and checks
 * what its user and its caller would see. The tests write WireGuard configuration files into one
 * temporary directory, put a path into the dialog and then read the state of Ok, the file chooser,
 * or the entry that getNewWireGuardCustomEntry returns. The file is checked when the path text
 * changes and read again on Ok, so several tests remove it between those steps. Settings are
 * cleared before each test, because the theme is stored there.
 */
#include "engines/wireguard/wireguardconfig.h"
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/shots.h"
#include "frontend/widgets/personalremotevpnentrydialog.h"
#include "model/countrycode.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Finds a child by object name and type together, so a widget with the right name but another
// class counts as absent. A failed lookup ends the whole program through qFatal, which is why
// callers use the returned pointer without a null check. The dialog keeps ownership.
template <typename T>
T* field(QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("no field %s", name);
    }
    return found;
}

QByteArray configurationText(const QString& endpoint = QStringLiteral("198.51.100.20:51820"))
{
    return QStringLiteral("[Interface]\nPrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
                          "Address = 10.7.0.2/32\n\n[Peer]\nPublicKey = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
                          "AllowedIPs = 0.0.0.0/0\nEndpoint = %1\n")
        .arg(endpoint)
        .toUtf8();
}

} // namespace

class TestPersonalRemoteVpnEntryDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;

    // Puts a file into the temporary directory that the tests share and returns its full path. The
    // directory lives as long as the test object, so files from earlier tests are still there
    // unless a test removes them.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_files.filePath(name);
        if (!TestSupport::writeFile(path, content)) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }

    // Reads the state afresh at each call, so it must come after the change whose effect is
    // wanted.
    static bool okEnabled(PersonalRemoteVpnEntryDialog& dialog)
    {
        return field<QPushButton>(dialog, "okButton")->isEnabled();
    }

private slots:
    // Qt Test calls this before each test function and each data row, so a theme stored by one row
    // of themes does not reach the next dialog.
    void init() { TestSupport::clearSettings(); }

    void form()
    {
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("PersonalRemoteVpnEntryDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Add new Personal Remote Vpn"));
        QVERIFY(!okEnabled(dialog));
        auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        QCOMPARE(countries->count(), CountryCode::countryCodes().size());
        QCOMPARE(countries->currentIndex(), 0);
        QCOMPARE(countries->itemData(countries->findText("Japan")).toString(), QStringLiteral("JPN"));
        auto* name = field<QLineEdit>(dialog, "serverSitesDedicatedIpComment");
        QVERIFY(name->text().isEmpty());
        name->setFocus();
        // Types 23 characters; the field stops after the first 20, so "KLM" is lost.
        QTest::keyClicks(name, QStringLiteral("0123456789abcdefghijKLM"));
        QCOMPARE(name->text(), QStringLiteral("0123456789abcdefghij"));
        QCOMPARE(field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")->font().family(),
                 QStringLiteral("Ubuntu"));
        QCOMPARE(field<QCheckBox>(dialog, "serverSitesPersonalRemoteVpnSetAsDefaultCheckbox")->text(),
                 QStringLiteral("Set as default"));
    }

    // The typed column is a pattern: "%1" becomes the path of the file written for the row, and
    // text without it goes in unchanged. A row with no file name writes nothing.
    void pathCheck_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty path") << QString() << QByteArray() << "" << false;
        QTest::newRow("spaces only") << QString() << QByteArray() << "   " << false;
        QTest::newRow("valid") << "home.conf" << configurationText() << "%1" << true;
        QTest::newRow("valid, with blanks around") << "home.conf" << configurationText() << "  %1 " << true;
        QTest::newRow("missing") << QString() << QByteArray() << "/nonexistent/home.conf" << false;
        QTest::newRow("empty file") << "empty.conf" << QByteArray() << "%1" << false;
        QTest::newRow("not a configuration") << "junk.conf" << QByteArray("hello\n") << "%1" << false;
        // The 1100 filler characters exceed the limit by themselves, whatever the length of the
        // configuration before them. They sit in a comment line, so the length and not the syntax
        // is what makes this row fail.
        QTest::newRow("over 1024 characters")
            << "long.conf" << configurationText() + "\n#" + QByteArray(1100, 'x') + "\n" << "%1" << false;
        // Shows that the limit counts characters, not bytes. With a configuration of n characters
        // the text has n + 1 + (1023 - n - 2) + 1 = 1023 characters, but each filler letter takes
        // three bytes in UTF-8, so the file is well over 1024 bytes and is still accepted.
        QTest::newRow("1024 characters with letters of several bytes")
            << "wide.conf"
            << configurationText() + "#" + QString(1023 - configurationText().size() - 2, QChar(0x6771)).toUtf8()
                   + "\n"
            << "%1" << true;
    }
    void pathCheck()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, typed);
        const QString path = file.isEmpty() ? QString() : write(file, content);
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        // Setting the text is enough to run the check; no key press or focus change is needed
        // before Ok is read. The marker is looked for first because QString::arg warns when a text
        // has no place for its argument.
        field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")
            ->setText(typed.contains(QStringLiteral("%1")) ? typed.arg(path) : typed);
        QTEST(okEnabled(dialog), "ok");
    }

    // The chooser: its caption, filter and start place; a cancel leaves
    // everything as it was.
    void fileChooser()
    {
        const QString valid = write(QStringLiteral("chosen.conf"), configurationText());
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        auto* path = field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath");
        auto* select = field<QPushButton>(dialog, "serverSitesPersonalRemoteVpnConfigFileSelect");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QString caption;
        QStringList filters;
        QString startDir;
        ModalDialogAnswerer answerer;
        // The answer is registered before the click that opens the chooser. The lambda copies what
        // it needs into locals of the test, since the chooser may be gone when they are compared.
        // A failed QVERIFY in here leaves the lambda, not the test function.
        answerer.act(QStringLiteral("cancel"), [&](QWidget* widget) {
            auto* chooser = qobject_cast<QFileDialog*>(widget);
            QVERIFY(chooser);
            caption = chooser->windowTitle();
            filters = chooser->nameFilters();
            startDir = chooser->directory().absolutePath();
            chooser->reject();
        });
        select->click();
        QVERIFY(answerer.waitForAnswered(1));
        QCOMPARE(caption, QStringLiteral("Select Wireguard configuration file"));
        QCOMPARE(filters, (QStringList{"WireGuard Configuration (*.conf)", "Any files (*)"}));
        QCOMPARE(startDir, QDir::homePath());
        QVERIFY(path->text().isEmpty());
        QVERIFY(!okEnabled(dialog));

        // A typed path is the start place; cancelling leaves it and Ok as they were.
        path->setText(valid);
        QVERIFY(okEnabled(dialog));
        answerer.act(QStringLiteral("cancel again"), [&](QWidget* widget) {
            auto* chooser = qobject_cast<QFileDialog*>(widget);
            startDir = chooser->directory().absolutePath();
            chooser->reject();
        });
        select->click();
        // The count runs on over the answerer's lifetime, so the second chooser is awaited with 2,
        // not 1.
        QVERIFY(answerer.waitForAnswered(2));
        // The chooser starts in the folder of the typed file, not in the home directory used for
        // an empty field.
        QCOMPARE(startDir, QDir(m_files.path()).absolutePath());
        QCOMPARE(path->text(), valid);
        QVERIFY(okEnabled(dialog));
        QCOMPARE(answerer.unexpectedCount(), 0);
    }

    void entryAndOk()
    {
        const QString path = write(QStringLiteral("office.conf"), configurationText());
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        auto* countries = field<QComboBox>(dialog, "serverSitesDedicatedIpCountryCode");
        countries->setCurrentIndex(countries->findData(QStringLiteral("CHE")));
        // The blanks in the name must survive into the entry, while those around the path below
        // must not stop the file from being found.
        field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral(" Büro "));
        field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")->setText(" " + path + " ");
        field<QCheckBox>(dialog, "serverSitesPersonalRemoteVpnSetAsDefaultCheckbox")->setChecked(true);
        // Needed before exec: clicking a disabled button does nothing, and the modal loop would
        // then never end.
        QVERIFY(okEnabled(dialog));

        // exec blocks until the dialog closes, so the click is queued first and runs once the
        // dialog's own event loop turns. The result is 1 for accepted and 0 for rejected.
        QTimer::singleShot(0, &dialog, [&dialog] { field<QPushButton>(dialog, "okButton")->click(); });
        QCOMPARE(dialog.exec(), 1);
        // Read on Ok: a file gone afterwards does not change the entry.
        QVERIFY(QFile::remove(path));
        const WireGuardConfig entry = dialog.getNewWireGuardCustomEntry();
        QCOMPARE(entry.countryCode, QStringLiteral("CHE"));
        QCOMPARE(entry.comment, QStringLiteral(" Büro "));
        QCOMPARE(entry.endpointHost, QStringLiteral("198.51.100.20"));
        QCOMPARE(QString::fromUtf8(configurationText()), entry.configuration);
        QVERIFY(dialog.setAsDefault());

        QTimer::singleShot(0, &dialog, [&dialog] { field<QPushButton>(dialog, "cancelButton")->click(); });
        QCOMPARE(dialog.exec(), 0);
    }

    // A file that goes bad between its check and Ok keeps the dialog open.
    void fileGoneBeforeOk()
    {
        const QString path = write(QStringLiteral("fleeting.conf"), configurationText());
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")->setText(path);
        QVERIFY(okEnabled(dialog));
        QVERIFY(QFile::remove(path));
        // Shown without exec, so that the click returns to the test and the dialog can be
        // inspected while still open.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Capturing starts after the path was checked and before the click, so the single warning
        // counted below comes from the second reading on Ok.
        LogCapture log;
        field<QPushButton>(dialog, "okButton")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), 0);
        QVERIFY(!okEnabled(dialog));
        QCOMPARE(log.matching(QStringLiteral("Warning: WireGuard configuration is not valid!")).size(), 1);
        // The widget's own reading answers empty.
        QVERIFY(dialog.getNewWireGuardCustomEntry().configuration.isEmpty());
    }

    void themes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("shot");
        QTest::newRow("classic") << 1 << ":/resources/PersonalRemoteVpnEntryDialog.qss"
                                 << "personalremotevpnentrydialog-classic";
        QTest::newRow("modern") << 2 << ":/resources/ModernDialogs.qss" << "personalremotevpnentrydialog-modern";
    }
    void themes()
    {
        QFETCH(int, theme);
        QFETCH(QString, sheet);
        QFETCH(QString, shot);
        // The theme has to be stored before the dialog is built, as the style sheet is compared
        // right after construction.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        PersonalRemoteVpnEntryDialog dialog(nullptr);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(dialog.styleSheet(), QString::fromLatin1(file.readAll()));
        field<QLineEdit>(dialog, "serverSitesDedicatedIpComment")->setText(QStringLiteral("Home"));
        field<QLineEdit>(dialog, "serverSitesPersonalRemoteVpnConfigFilePath")
            ->setText(write(QStringLiteral("shot.conf"), configurationText()));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Samples the background close to the corner, away from the fields. This shows that the
        // sheet is really painted, which comparing its text alone would not.
        QCOMPARE(dialog.grab().toImage().pixelColor(2, 2), QColor(theme == 1 ? "#22262f" : "#0c0e27"));
        Shots::save(&dialog, shot);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file and
// not in a header.
HALVOREN_TEST_MAIN(TestPersonalRemoteVpnEntryDialog)

#include "tst_personalremotevpnentrydialog.moc"
