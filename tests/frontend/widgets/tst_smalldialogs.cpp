/*
 * Tests the log viewer dialog and the progress dialog by building each one and reading its child
 * widgets, found by object name. The log tests prepare a file at the path the dialog reads, open
 * the dialog, then compare the viewer's text with what was written. The progress tests call the
 * dialog's methods or click its button and check signals, label and bar. Settings and the log file
 * outlive a dialog, so init clears both before each test, and a test must store its own settings
 * or log text before it builds the dialog.
 */
#include "fixtures/logcapture.h"
#include "fixtures/shots.h"
#include "frontend/widgets/logdialog.h"
#include "frontend/widgets/progressbardialog.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QtTest>

namespace {

// Worked out anew at each call, because the data folder follows the environment and the
// application name at that moment.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs/log_0.txt");
}

// Creates the folder first, since init removes only the file and the first run may have no logs
// folder. A failing QVERIFY here leaves this helper but not the calling test.
void writeLog(const QByteArray& content)
{
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    QVERIFY(TestSupport::writeFile(logPath(), content));
}

// Append mode keeps the earlier lines. The QFile closes when it goes out of scope, so the text is
// on disk by the time the caller goes on.
void appendLog(const QByteArray& content)
{
    QFile file(logPath());
    QVERIFY(file.open(QIODevice::Append));
    file.write(content);
}

// Gives an empty string when the resource cannot be opened, so a caller must rule out an empty
// result before comparing with it.
QString sheet(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every data row. The result of the removal is ignored because the
    // log often does not exist.
    void init()
    {
        TestSupport::clearSettings();
        QFile::remove(logPath());
    }

    void logDialogForm()
    {
        LogDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("LogDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Debug Log"));
        QCOMPARE(dialog.size(), QSize(506, 522));
        QVERIFY(dialog.findChild<QTextBrowser*>(QStringLiteral("logViewer")));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("copyToClipboardButton"))->text(),
                 QStringLiteral("Copy to Clipboard"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("refreshLogButton"))->text(), QStringLiteral("Refresh"));
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))->text(), QStringLiteral("Close"));
        QVERIFY(dialog.findChild<QLayout*>(QStringLiteral("horizontalLayout_2")));
    }

    // The numbers are cast to GuiSettings::Theme, except -1, which is no theme but marks the row
    // that switches accessibility on.
    void logDialogThemeSheet_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("file");
        QTest::newRow("classic") << 1 << ":/resources/LogDialog.qss";
        QTest::newRow("modern") << 2 << ":/resources/ModernDialogs.qss";
        QTest::newRow("accessibility reads classic") << -1 << ":/resources/LogDialog.qss";
    }
    void logDialogThemeSheet()
    {
        QFETCH(int, theme);
        QFETCH(QString, file);
        // The modern theme is stored on purpose: the classic sheet can then come only from the
        // accessibility switch, not from the theme.
        if (theme < 0) {
            GuiSettings().setTheme(GuiSettings::MODERN_THEME);
            GuiSettings().setAccessibility(true);
        } else {
            GuiSettings().setTheme(GuiSettings::Theme(theme));
        }
        LogDialog log(nullptr);
        ProgressBarDialog progress(nullptr);
        // Without this check a missing resource would compare as empty against a dialog with no
        // sheet, and the row would pass.
        QVERIFY(!sheet(file).isEmpty());
        QCOMPARE(log.styleSheet(), sheet(file));
        // The classic look has one sheet for each dialog, while the modern sheet serves both. So
        // LogDialog.qss becomes ProgressBarDialog.qss here, and ModernDialogs.qss stays as it is.
        const QString progressFile =
            file.endsWith(QLatin1String("LogDialog.qss")) ? QStringLiteral(":/resources/ProgressBarDialog.qss") : file;
        QCOMPARE(progress.styleSheet(), sheet(progressFile));
    }

    // Needs no preparation, because init has already removed the log.
    void missingLogShowsTheNotice()
    {
        LogDialog dialog(nullptr);
        QCOMPARE(dialog.findChild<QTextBrowser*>(QStringLiteral("logViewer"))->toPlainText(),
                 QStringLiteral("No log found, or log file can not be opened."));
    }

    void unusableLogFolderShowsTheNotice()
    {
        // The data folder is a file: the logs folder cannot be made.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const QString blocker = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("not-a-folder"));
        QVERIFY(TestSupport::writeFile(blocker, "x"));
        // The data path now leads through a regular file, so creating any folder below it fails.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
        LogCapture log;
        LogDialog dialog(nullptr);
        // Restored before the first check: a failing QCOMPARE returns at once and would leave the
        // later tests with the unusable folder.
        qputenv("XDG_DATA_HOME", saved);
        QCOMPARE(dialog.findChild<QTextBrowser*>(QStringLiteral("logViewer"))->toPlainText(),
                 QStringLiteral("No log found, or log file can not be opened."));
        QCOMPARE(log.matching(QStringLiteral("FileMessageHandler error, log can not be found: Can't create ")).size(),
                 1);
    }

    // The log quotes the service's messages; none of it may be rendered.
    void logIsShownAsPlainText()
    {
        // If this were read as HTML, the tags would vanish and &amp; would turn into a bare
        // ampersand, so equal text shows that nothing was parsed. The last two bytes before the
        // newline are one accented letter in UTF-8, which checks the decoding.
        const QByteArray content = "2024-01-01 INFO start\n<b>bold</b> <img src=\"http://127.0.0.1:9/x.png\">"
                                   "<a href=\"https://x.example\">link</a> &amp; \xc3\xa9\n";
        writeLog(content);
        LogDialog dialog(nullptr);
        auto* viewer = dialog.findChild<QTextBrowser*>(QStringLiteral("logViewer"));
        QCOMPARE(viewer->toPlainText(), QString::fromUtf8(content));
        Shots::save(&dialog, QStringLiteral("logdialog"));
    }

    void refreshAndCopy()
    {
        writeLog("first line\n");
        LogDialog dialog(nullptr);
        auto* viewer = dialog.findChild<QTextBrowser*>(QStringLiteral("logViewer"));
        // Added after the dialog has read the file, so the viewer must still show one line until
        // Refresh is clicked.
        appendLog("second line\n");
        QCOMPARE(viewer->toPlainText(), QStringLiteral("first line\n"));
        dialog.findChild<QPushButton*>(QStringLiteral("refreshLogButton"))->click();
        QCOMPARE(viewer->toPlainText(), QStringLiteral("first line\nsecond line\n"));
        appendLog("third line\n");
        // Copy takes the viewer's text, not the file on disk.
        dialog.findChild<QPushButton*>(QStringLiteral("copyToClipboardButton"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first line\nsecond line\n"));
    }

    void openLogDialogDeletesItselfWhenClosed()
    {
        writeLog("line\n");
        QWidget parent;
        parent.show();
        LogDialog::openLogDialog(&parent);
        // A QPointer turns null when its object is deleted, which lets the last check see the
        // deletion without touching freed memory.
        QPointer<LogDialog> dialog = parent.findChild<LogDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        dialog->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        // Deletion on close is deferred to the event loop, so this check has to keep the loop
        // running until it happens.
        QTRY_VERIFY(dialog.isNull());
    }

    void progressDialogForm()
    {
        // Set up before the dialog, because the message is logged while the dialog is being built.
        LogCapture log;
        ProgressBarDialog dialog(nullptr);
        QCOMPARE(log.matching(QStringLiteral("ProgressDialog created")).size(), 1);
        QCOMPARE(dialog.objectName(), QStringLiteral("ProgressBarDialog"));
        QCOMPARE(dialog.size(), QSize(400, 138));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Form"));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("progressDescripcion"));
        QVERIFY(label);
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QCOMPARE(dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"))->value(), 0);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("abort"))->text(), QStringLiteral("Abort"));
    }

    void abortEmitsAbortThenClosing()
    {
        ProgressBarDialog dialog(nullptr);
        // Both slots write to one list, so the comparison covers the order of the signals as well
        // as their number.
        QStringList order;
        connect(&dialog, &ProgressBarDialog::abortButtonClicked, this, [&order] { order << "abort"; });
        connect(&dialog, &ProgressBarDialog::closingDialog, this, [&order] { order << "closing"; });
        dialog.show();
        LogCapture log;
        dialog.findChild<QPushButton*>(QStringLiteral("abort"))->click();
        QCOMPARE(order, QStringList({"abort", "closing"}));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(log.matching(QStringLiteral("ProgressDialog aborting")).size(), 1);
        QCOMPARE(log.matching(QStringLiteral("ProgressDialog closing")).size(), 1);

        // Second round: closing without the button must report closing alone, with no abort.
        order.clear();
        dialog.show();
        dialog.close();
        QCOMPARE(order, QStringList({"closing"}));
    }

    void progressValues()
    {
        ProgressBarDialog dialog(nullptr);
        auto* bar = dialog.findChild<QProgressBar*>(QStringLiteral("progressBar"));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("progressDescripcion"));
        dialog.setMinMaxValues(0, 40);
        QString textAtValueChange;
        // Connected after the range is set, and reads the label at the moment the value changes.
        // If advanceProgress moved the bar before writing the text, this would hold the old, empty
        // text.
        connect(bar, &QProgressBar::valueChanged, this, [&] { textAtValueChange = label->text(); });
        dialog.advanceProgress(10, QStringLiteral("Looking up vpn-1.example"));
        QCOMPARE(textAtValueChange, QStringLiteral("Looking up vpn-1.example"));
        QCOMPARE(bar->value(), 10);
        dialog.setPorcentageVisibleOnProgressBar(false);
        QVERIFY(!bar->isTextVisible());
        Shots::save(&dialog, QStringLiteral("progressdialog"));
        // The range was 0 to 40 and the value 10, so going back to 0 to 100 with value 0 shows
        // that range, value and text are all reset.
        dialog.resetValuse();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        QVERIFY(label->text().isEmpty());
    }
};

// The test class with Q_OBJECT is declared in a source file, so its generated moc code has to be
// included below.
HALVOREN_TEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
