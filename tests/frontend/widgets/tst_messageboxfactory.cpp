/*
 * Checks the message box factory: the fallback it makes when no factory was installed, then the
 * boxes of MessageBoxHalvoren, their results and callbacks, and the closer that holds boxes by id.
 * The factory instance is shared by the whole process, so the fallback can be seen only in
 * initTestCase(), before init() installs a factory for each test. The exec calls that return a
 * result block until the box closes, so those tests queue the answer in a ModalDialogAnswerer
 * first. The error box returns at once, and its tests operate the open box themselves.
 */
#include "fixtures/logcapture.h"
#include "fixtures/modaldialoganswerer.h"
#include "fixtures/shots.h"
#include "frontend/widgets/eventmessagecloserimpl.h"
#include "frontend/widgets/messageboxbasic.h"
#include "frontend/widgets/messageboxfactory.h"
#include "frontend/widgets/messageboxhalvoren.h"
#include "frontend/widgets/nulleventmessagecloser.h"
#include "model/guisettings.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

// Returns an empty string when the file cannot be opened, so a caller has to rule that out before
// comparing.
QString readSheet(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

// Counts the callbacks of the Yes/No forms.
struct Calls
{
    int yes = 0;
    int no = 0;
    int checked = 0;
    // The callbacks capture `this`, so a Calls object must stay in place and outlive the call that
    // may run them.
    std::function<void()> onYes() { return [this] { ++yes; }; }
    std::function<void()> onNo() { return [this] { ++no; }; }
    std::function<void()> onChecked() { return [this] { ++checked; }; }
};

} // namespace

class TestMessageBoxFactory : public QObject
{
    Q_OBJECT

private slots:
    // Before any test function: nothing has installed a factory yet.
    void initTestCase()
    {
        // The capture has to exist before the first getInstance(), which is the call that logs the
        // warning.
        LogCapture log;
        MessageBoxFactory* first = MessageBoxFactory::getInstance();
        QVERIFY(dynamic_cast<MessageBoxBasic*>(first) != nullptr);
        QCOMPARE(log.matching(QStringLiteral("Warning, MessageBoxStyle not set: use MessageBoxBasic")).size(), 1);
        // The fallback is kept: a second call gives the same object instead of making another.
        QCOMPARE(MessageBoxFactory::getInstance(), first);

        NullEventMessageCloser closer;
        // Icon type 3 brings a picture in the product box, as iconPictures() shows, but none in
        // the basic one.
        QSharedPointer<QMessageBox> box = first->getMessageBox(nullptr, QStringLiteral("text"), QMessageBox::Ok, 3,
                                                               QString(), QString(), QMessageBox::Ok, 0, &closer);
        QCOMPARE(box->windowTitle(), QStringLiteral("MessageBox"));
        QVERIFY(box->iconPixmap().isNull());
        QVERIFY(box->styleSheet().isEmpty());
    }

    void init()
    {
        // Qt Test calls init() before each test function and each data row, so a theme stored by
        // one row cannot reach the next.
        TestSupport::clearSettings();
        MessageBoxFactory::setInstance(QSharedPointer<MessageBoxFactory>(new MessageBoxHalvoren()));
    }

    void productBoxCarriesTitleIconAndTexts()
    {
        NullEventMessageCloser closer;
        QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBox(
            nullptr, QStringLiteral("Main text"), QMessageBox::Ok | QMessageBox::Cancel, MessageBoxFactory::WARNING,
            QString(), QString(), QMessageBox::Cancel, 0, &closer);
        QCOMPARE(box->windowTitle(), QStringLiteral("Halvoren"));
        QVERIFY(!box->windowIcon().isNull());
        QCOMPARE(box->text(), QStringLiteral("Main text"));
        QVERIFY(box->informativeText().isEmpty());
        // Ok is 0x400 and Cancel is 0x400000, together 0x400400. The numbers are written out so
        // that the test pins the values themselves and not just the names.
        QCOMPARE(int(box->standardButtons()), 0x400400);
        // No default or escape button is chosen for the user.
        QCOMPARE(box->defaultButton(), nullptr);
        // Cancel was passed as the result for closing the box, and that alone must not make it the
        // escape button.
        QCOMPARE(box->escapeButton(), nullptr);
        // Roboto is loaded and made the application font.
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Roboto")));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Roboto"));

        // A title of the caller's own replaces the product name, and the additional text lands in
        // the informative text, which stayed empty above.
        QSharedPointer<QMessageBox> titled = MessageBoxFactory::getInstance()->getMessageBox(
            nullptr, QStringLiteral("t"), QMessageBox::Ok, 0, QStringLiteral("More"), QStringLiteral("Own title"),
            QMessageBox::Ok, 0, &closer);
        QCOMPARE(titled->windowTitle(), QStringLiteral("Own title"));
        QCOMPARE(titled->informativeText(), QStringLiteral("More"));
    }

    void iconPictures_data()
    {
        QTest::addColumn<int>("iconType");
        QTest::addColumn<bool>("hasPicture");
        // 0 and 5 lie just outside the range 1 to 4 that has pictures. Both must give a box
        // without a picture, not an error.
        QTest::newRow("none (0)") << 0 << false;
        QTest::newRow("information") << 1 << true;
        QTest::newRow("question") << 2 << true;
        QTest::newRow("warning") << 3 << true;
        QTest::newRow("critical") << 4 << true;
        QTest::newRow("out of range (5)") << 5 << false;
    }
    void iconPictures()
    {
        QFETCH(int, iconType);
        QFETCH(bool, hasPicture);
        NullEventMessageCloser closer;
        QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBox(
            nullptr, QStringLiteral("t"), QMessageBox::Ok, iconType, QString(), QString(), QMessageBox::Ok, 0,
            &closer);
        QCOMPARE(!box->iconPixmap().isNull(), hasPicture);
        // A null pixmap has no size worth comparing, so the size is checked only where a picture
        // is expected.
        if (hasPicture)
            QCOMPARE(box->iconPixmap().size(), QSize(30, 30));
    }

    void styleSheetByThemeAndParent_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<QString>("sheet");
        // The parent makes a difference only in theme 1. Theme 2 gives the same sheet with and
        // without one, and 7, a value that is neither, is treated like 2.
        QTest::newRow("classic, parent") << 1 << true << ":/resources/messagebox.qss";
        QTest::newRow("classic, no parent") << 1 << false << ":/resources/mainwindow.qss";
        QTest::newRow("modern, parent") << 2 << true << ":/resources/modernMessageBox.qss";
        QTest::newRow("modern, no parent") << 2 << false << ":/resources/modernMessageBox.qss";
        QTest::newRow("other theme, parent") << 7 << true << ":/resources/modernMessageBox.qss";
    }
    void styleSheetByThemeAndParent()
    {
        QFETCH(int, theme);
        QFETCH(bool, withParent);
        QFETCH(QString, sheet);
        // The theme must be stored before the box is requested, because the sheet is set by the
        // time getMessageBox() returns. This GuiSettings object is gone by then, so the value has
        // to outlive it.
        GuiSettings().setTheme(GuiSettings::Theme(theme));
        // Declared before the box, so it is destroyed after it. A parent widget deletes its
        // children, and the shared pointer must not be left with a box deleted that way.
        QWidget parent;
        NullEventMessageCloser closer;
        QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBox(
            withParent ? &parent : nullptr, QStringLiteral("t"), QMessageBox::Ok, 1, QString(), QString(),
            QMessageBox::Ok, 0, &closer);
        const QString expected = readSheet(sheet);
        // Without this check a wrong resource path would read as an empty string and match a box
        // that has no style sheet at all.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(box->styleSheet(), expected);
    }

    void execReturnsTheButtonOrTheCloseResult_data()
    {
        QTest::addColumn<bool>("closeFromFrame");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("closeResult");
        QTest::addColumn<int>("expected");
        // In the two rows with a pressed button the close result is the opposite button, so a
        // mix-up of the two would show. Yes is 0x4000 and No is 0x10000.
        QTest::newRow("Yes pressed") << false << int(QMessageBox::Yes) << int(QMessageBox::No) << 0x4000;
        QTest::newRow("No pressed") << false << int(QMessageBox::No) << int(QMessageBox::Yes) << 0x10000;
        QTest::newRow("frame close, result No") << true << 0 << int(QMessageBox::No) << 0x10000;
        // 0 is QMessageBox::NoButton: the caller asked for no particular result, and gets 0 back.
        QTest::newRow("frame close, result none") << true << 0 << 0 << 0;
    }
    void execReturnsTheButtonOrTheCloseResult()
    {
        QFETCH(bool, closeFromFrame);
        QFETCH(int, pressed);
        QFETCH(int, closeResult);
        QFETCH(int, expected);
        // execMessageBox() does not return while the box is open, so the answer has to be arranged
        // before the call.
        ModalDialogAnswerer answerer;
        if (closeFromFrame)
            answerer.closeFromFrame();
        else
            answerer.press(QMessageBox::StandardButton(pressed));
        LogCapture log;
        NullEventMessageCloser closer;
        const int result = MessageBoxFactory::getInstance()->execMessageBox(
            nullptr, QStringLiteral("Question?"), QMessageBox::Yes | QMessageBox::No, MessageBoxFactory::QUESTION,
            QString(), QString(), QMessageBox::StandardButton(closeResult), 0, &closer);
        QCOMPARE(result, expected);
        QCOMPARE(answerer.unexpectedCount(), 0);
        // The message belongs to the close event path alone: one entry when the frame closes the
        // box, none when a button ends it.
        QCOMPARE(log.matching(QStringLiteral("VekMessageBox CloseEvent. Result set to: ")).size(),
                 closeFromFrame ? 1 : 0);
    }

    void yesNoRunsTheMatchingCallback_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("closeResult");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("yes");
        QTest::addColumn<int>("no");
        QTest::newRow("Yes") << "Yes" << 0 << 0x4000 << 1 << 0;
        QTest::newRow("No") << "No" << 0 << 0x10000 << 0 << 1;
        // The callback follows the returned result, not the click: closing the frame with No as
        // close result returns 0x10000 and runs onNo once. With a close result of 0, as in the
        // next row, neither callback runs.
        QTest::newRow("frame close counts as No") << "close" << int(QMessageBox::No) << 0x10000 << 0 << 1;
        QTest::newRow("frame close without result") << "close" << 0 << 0 << 0 << 0;
    }
    void yesNoRunsTheMatchingCallback()
    {
        QFETCH(QString, answer);
        QFETCH(int, closeResult);
        QFETCH(int, expected);
        QFETCH(int, yes);
        QFETCH(int, no);
        ModalDialogAnswerer answerer;
        if (answer == QLatin1String("close"))
            answerer.closeFromFrame();
        else
            answerer.press(answer == QLatin1String("Yes") ? QMessageBox::Yes : QMessageBox::No);
        Calls calls;
        NullEventMessageCloser closer;
        const int result = MessageBoxFactory::getInstance()->execMessageBox_YesNo(
            nullptr, QStringLiteral("Quit?"), calls.onYes(), calls.onNo(), QMessageBox::StandardButton(closeResult),
            MessageBoxFactory::QUESTION, QString(), QString(), 0, &closer);
        QCOMPARE(result, expected);
        QCOMPARE(calls.yes, yes);
        QCOMPARE(calls.no, no);
        // Yes 0x4000 and No 0x10000 add up to 0x14000. value(0) gives a default entry if no box
        // was seen, so the comparison fails instead of reading past the end of the list.
        QCOMPARE(int(answerer.seen().value(0).standardButtons), 0x14000);
    }

    void yesNoCancelRunsNothingOnCancel()
    {
        ModalDialogAnswerer answerer;
        answerer.press(QMessageBox::Cancel);
        Calls calls;
        NullEventMessageCloser closer;
        const int result = MessageBoxFactory::getInstance()->execMessageBox_YesNoCancel(
            nullptr, QStringLiteral("Really?"), calls.onYes(), calls.onNo(), QMessageBox::Cancel,
            MessageBoxFactory::QUESTION, QString(), QString(), 0, &closer);
        QCOMPARE(result, int(QMessageBox::Cancel));
        // The counters only go up, so a sum of 0 means that neither callback ran.
        QCOMPARE(calls.yes + calls.no, 0);
        // Cancel 0x400000, No 0x10000 and Yes 0x4000 together.
        QCOMPARE(int(answerer.seen().value(0).standardButtons), 0x414000);
    }

    void anEmptyCallbackThatMustRunThrows()
    {
        ModalDialogAnswerer answerer;
        // Yes selects the empty std::function, and calling one throws std::bad_function_call. The
        // exception has to reach the caller of execMessageBox_YesNo(). The No callback is filled,
        // so only the Yes side can be the cause.
        answerer.press(QMessageBox::Yes);
        NullEventMessageCloser closer;
        QVERIFY_THROWS_EXCEPTION(std::bad_function_call,
                                 MessageBoxFactory::getInstance()->execMessageBox_YesNo(
                                     nullptr, QStringLiteral("t"), std::function<void()>(), [] {}, QMessageBox::No,
                                     0, QString(), QString(), 0, &closer));
    }

    void checkBoxCallback_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("checked");
        // A tick counts even if the Yes/No box is closed without a result, when neither onYes nor
        // onNo has a reason to run. In the form with Cancel, pressing Cancel discards the tick, as
        // the last row shows.
        QTest::newRow("Yes/No, ticked, frame close without result") << false << true << "close" << 1;
        QTest::newRow("Yes/No, not ticked, Yes") << false << false << "Yes" << 0;
        QTest::newRow("Yes/No/Cancel, ticked, No") << true << true << "No" << 1;
        QTest::newRow("Yes/No/Cancel, ticked, Cancel") << true << true << "Cancel" << 0;
    }
    void checkBoxCallback()
    {
        QFETCH(bool, withCancel);
        QFETCH(bool, ticked);
        QFETCH(QString, answer);
        QFETCH(int, checked);
        ModalDialogAnswerer answerer;
        // "close" matches none of the names and ends up as NoButton, which the branch below takes
        // as closing by the frame.
        const QMessageBox::StandardButton button = answer == QLatin1String("Yes")  ? QMessageBox::Yes
                                                   : answer == QLatin1String("No") ? QMessageBox::No
                                                   : answer == QLatin1String("Cancel") ? QMessageBox::Cancel
                                                                                       : QMessageBox::NoButton;
        if (button == QMessageBox::NoButton) {
            // tickAndPress() needs a button to press, so closing by the frame gets an action of
            // its own. The box is ticked first, while it is still open, and `ticked` is captured
            // by value.
            answerer.act(QStringLiteral("tick and close"), [ticked](QWidget* w) {
                qobject_cast<QMessageBox*>(w)->checkBox()->setChecked(ticked);
                w->close();
            });
        } else {
            answerer.tickAndPress(ticked, button);
        }
        Calls calls;
        NullEventMessageCloser closer;
        MessageBoxFactory* factory = MessageBoxFactory::getInstance();
        // Both forms get the same callbacks and NoButton as close result, so the rows differ only
        // in the form, the tick and the answer.
        if (withCancel) {
            factory->execMessageBox_YesNoCancel_withCheckbox(nullptr, QStringLiteral("t"), QStringLiteral("Remember"),
                                                             calls.onYes(), calls.onNo(), calls.onChecked(),
                                                             QMessageBox::NoButton, 2, QString(), QString(), 0,
                                                             &closer);
        } else {
            factory->execMessageBox_YesNo_withCheckbox(nullptr, QStringLiteral("t"), QStringLiteral("Remember"),
                                                       calls.onYes(), calls.onNo(), calls.onChecked(),
                                                       QMessageBox::NoButton, 2, QString(), QString(), 0, &closer);
        }
        QCOMPARE(calls.checked, checked);
        QCOMPARE(answerer.seen().value(0).checkBoxText, QStringLiteral("Remember"));
    }

    void closerKeepsTheLastBoxPerId()
    {
        EventMessageCloserImpl closer;
        MessageBoxFactory* factory = MessageBoxFactory::getInstance();
        // The returned shared pointer is a temporary and dies at the end of this statement, which
        // leaves the closer as the holder of the box. A QPointer does not own the box and turns
        // null when it is deleted, so it can watch the box's lifetime without extending it.
        QPointer<QMessageBox> first = factory->getMessageBox(nullptr, QStringLiteral("first"), QMessageBox::Ok, 4,
                                                             QString(), QString(), QMessageBox::Ok, 7, &closer)
                                          .data();
        // The same id 7 again: the second box takes the place of the first instead of being added
        // beside it.
        QPointer<QMessageBox> second = factory->getMessageBox(nullptr, QStringLiteral("second"), QMessageBox::Ok, 4,
                                                              QString(), QString(), QMessageBox::Ok, 7, &closer)
                                           .data();
        QCOMPARE(closer.registeredCount(), 1);
        // The replaced box lost its last holder and goes with the next pass.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!second.isNull());
        second->show();
        // The spy has to be connected before the closer is asked to close anything, as it records
        // only what is emitted from then on.
        QSignalSpy finished(second.data(), &QDialog::finished);
        // An id that was never registered must leave the open box alone.
        closer.closeMessageBox(99);
        QCOMPARE(finished.size(), 0);
        closer.closeMessageBox(7);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(closer.registeredCount(), 0);
        // Closing removed the entry, so asking again for the same id does nothing and finished is
        // not emitted a second time.
        closer.closeMessageBox(7);
        QCOMPARE(finished.size(), 1);
        // QTRY_VERIFY runs the event loop while it waits, which a box deleted with deleteLater()
        // needs before it is gone.
        QTRY_VERIFY(second.isNull());
    }

    void errorBoxReportsOnlyTheLogButton_data()
    {
        QTest::addColumn<QString>("howClosed");
        QTest::addColumn<bool>("expected");
        // The callback has to run in all four cases, and its flag is true only for the log button.
        // A caller can therefore rely on one report however the box went away.
        QTest::newRow("Show debugging log") << "log" << true;
        QTest::newRow("Ok") << "ok" << false;
        QTest::newRow("frame") << "frame" << false;
        QTest::newRow("dismissed by the back end") << "dismiss" << false;
    }
    void errorBoxReportsOnlyTheLogButton()
    {
        QFETCH(QString, howClosed);
        QFETCH(bool, expected);
        EventMessageCloserImpl closer;
        QList<QPair<quint64, bool>> reports;
        QWidget parent;
        parent.show();
        // Nothing is returned here; the outcome arrives later through the callback, with the id 42
        // that was passed in. The test goes on while the box is open, so it needs no
        // ModalDialogAnswerer.
        MessageBoxFactory::getInstance()->execErrorMessageBox(
            &parent, QStringLiteral("Connection failed"), QStringLiteral("The server did not answer."),
            QString(), true, 42, [&reports](quint64 id, bool showLog) { reports.append({id, showLog}); }, &closer);
        // It returned at once: the box is open, held by the closer alone.
        QCOMPARE(closer.registeredCount(), 1);
        // The call hands out no pointer to the box, so it is looked up as the active modal widget.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), QStringLiteral("Connection failed"));
        // The log button is a custom one and does not count as a standard button, which is why it
        // is searched for by its text in buttons().
        QCOMPARE(int(box->standardButtons()), int(QMessageBox::Ok));
        QPushButton* logButton = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QLatin1String("Show debugging log"))
                logButton = qobject_cast<QPushButton*>(b);
        }
        QVERIFY(logButton != nullptr);
        // Ok has the accept role as well, so the role alone cannot tell which of the two was
        // pressed.
        QCOMPARE(box->buttonRole(logButton), QMessageBox::AcceptRole);
        QVERIFY(!box->iconPixmap().isNull());
        // The picture has to be taken now, as each of the branches below closes the box.
        Shots::save(box, QStringLiteral("messagebox-error"));

        if (howClosed == QLatin1String("log"))
            logButton->click();
        else if (howClosed == QLatin1String("ok"))
            box->button(QMessageBox::Ok)->click();
        else if (howClosed == QLatin1String("frame"))
            box->close();
        else
            closer.closeMessageBox(42);
        // No event loop runs between closing and this line, so the report must have been made
        // directly while the box was closing, and exactly once.
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first, quint64(42));
        QCOMPARE(reports.first().second, expected);
    }

    void errorBoxWithoutLogButtonHasOnlyOk()
    {
        EventMessageCloserImpl closer;
        MessageBoxFactory::getInstance()->execErrorMessageBox(nullptr, QStringLiteral("e"), QString(), QString(),
                                                              false, 1, [](quint64, bool) {}, &closer);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        // buttons() counts custom buttons too, so a size of 1 leaves no room for a log button
        // beside Ok.
        QCOMPARE(box->buttons().size(), 1);
        // The box is still open and modal here. Closing it by its id keeps it from being found as
        // the active modal widget by a later test.
        closer.closeMessageBox(1);
    }

    // Pictures of the boxes in both themes, to look at (make shots).
    void shots()
    {
        // QSKIP leaves the function, so a normal run makes no pictures.
        if (!Shots::enabled())
            QSKIP("HALVOREN_SHOTS_DIR is not set");
        NullEventMessageCloser closer;
        QWidget parent;
        for (int theme : {1, 2}) {
            // Set before the boxes of this theme are made, since each takes its sheet from the
            // stored theme. Two themes with four icons each give eight pictures.
            GuiSettings().setTheme(GuiSettings::Theme(theme));
            for (int icon : {1, 2, 3, 4}) {
                QSharedPointer<QMessageBox> box = MessageBoxFactory::getInstance()->getMessageBoxWithCheckBox(
                    &parent, QStringLiteral("Problem detected: the program /sbin/route failed a simple test."),
                    QStringLiteral("Do not show again"), QMessageBox::Yes | QMessageBox::No, icon,
                    QStringLiteral("The connection could not start properly and/or leaks are possible."),
                    QString(), QMessageBox::No, 0, &closer);
                // show() does not block as exec would, so the box can be saved right away and is
                // released at the end of each round.
                box->show();
                // The numbers keep the file names apart: theme 2 with icon 3 gives
                // messagebox-theme2-icon3.
                Shots::save(box.data(), QStringLiteral("messagebox-theme%1-icon%2").arg(theme).arg(icon));
            }
        }
    }
};

HALVOREN_TEST_MAIN(TestMessageBoxFactory)
#include "tst_messageboxfactory.moc"
