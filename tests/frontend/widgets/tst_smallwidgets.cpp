/*
 * Tests small custom widgets: a label that reports presses, a widget that swallows or passes on
 * mouse events, two classes painted by style sheet, and the loading of the icon font. Mouse
 * behaviour is checked on two levels, first by handing events straight to the widget and reading
 * their accepted flag, then by clicks sent through the application to see whether the parent
 * receives them. Painting is checked by grabbing the shown widgets and comparing single pixels
 * with the colours expected from the main sheet.
 */
#include "fixtures/logcapture.h"
#include "fixtures/shots.h"
#include "frontend/widgets/clickablelabel.h"
#include "frontend/widgets/graybackgroundwidget.h"
#include "frontend/widgets/mouseeventblockingwidget.h"
#include "frontend/widgets/stylesheetpushbutton.h"
#include "frontend/widgets/vekwidgets.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Records which mouse events reach it from its child.
class RecordingParent : public QWidget
{
public:
    // Kept in order of arrival, so a test can compare the sequence and not just the number of
    // events.
    QList<QEvent::Type> received;

protected:
    void mousePressEvent(QMouseEvent*) override { received << QEvent::MouseButtonPress; }
    void mouseReleaseEvent(QMouseEvent*) override { received << QEvent::MouseButtonRelease; }
    void mouseDoubleClickEvent(QMouseEvent*) override { received << QEvent::MouseButtonDblClick; }
    void mouseMoveEvent(QMouseEvent*) override { received << QEvent::MouseMove; }
    void wheelEvent(QWheelEvent*) override { received << QEvent::Wheel; }
};

// Empty when the resource cannot be opened; the window then has no sheet to take its colours from.
QString mainSheet()
{
    QFile file(QStringLiteral(":/resources/mainwindow.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void clickableLabelReportsThePress_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
    }
    // The signal belongs to the press: the count is 1 before the button is released and must still
    // be 1 afterwards, for the left and the right button alike.
    void clickableLabelReportsThePress()
    {
        QFETCH(Qt::MouseButton, button);
        ClickableLabel label(nullptr);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QSignalSpy clicked(&label, &ClickableLabel::clicked);
        QTest::mousePress(&label, button);
        QCOMPARE(clicked.size(), 1);
        QTest::mouseRelease(&label, button);
        QCOMPARE(clicked.size(), 1);
    }

    // Each event ends at the widget exactly while it blocks; a double click
    // always travels on.
    void blockingWidget_data()
    {
        QTest::addColumn<bool>("blocking");
        QTest::newRow("blocking") << true;
        QTest::newRow("not blocking") << false;
    }
    void blockingWidget()
    {
        QFETCH(bool, blocking);
        MouseEventBlockingWidget widget;
        // A new widget blocks until told otherwise, so this is checked before setBlocking changes
        // it.
        QVERIFY(widget.isBlocking());
        widget.setBlocking(blocking);

        // The events are built by hand and given directly to the widget. Nothing passes them on to
        // a parent, so the accepted flag afterwards is the widget's own answer.
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // During a move no button changes, so the first button argument is NoButton while the held
        // left button stands in the second.
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QWheelEvent wheel(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        for (QEvent* event : std::initializer_list<QEvent*>{&press, &release, &move, &wheel}) {
            // Starts from the opposite of the expected answer. When blocking, the flag goes in
            // false and must come out true, so a widget that leaves the event untouched fails in
            // both rows.
            event->setAccepted(!blocking);
            // event() is protected in QWidget but public in QObject, hence the cast; the call is
            // virtual and still reaches the widget's own version.
            static_cast<QObject&>(widget).event(event);
            QVERIFY2(event->isAccepted() == blocking, qPrintable(QString::number(event->type())));
        }
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Starts accepted and must end ignored in both rows, whatever the blocking state.
        dbl.setAccepted(true);
        static_cast<QObject&>(widget).event(&dbl);
        QVERIFY(!dbl.isAccepted());
    }

    // Through the application, an unblocked press reaches the parent.
    void unblockedPressReachesTheParent()
    {
        RecordingParent parent;
        parent.resize(100, 100);
        auto* child = new MouseEventBlockingWidget(&parent);
        // Covers the top left quarter of the parent, so the point (10, 10) clicked below lies on
        // the child.
        child->setGeometry(0, 0, 50, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // While the child blocks, neither half of the click may arrive.
        QVERIFY(parent.received.isEmpty());
        child->setBlocking(false);
        QTest::mouseClick(child, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(parent.received, QList<QEvent::Type>({QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    }

    // A plain QWidget subclass does not paint a style sheet background on its own, so the pixels
    // are what shows that these classes do.
    void styleSheetClassesDrawTheirBackground()
    {
        QWidget window;
        window.setStyleSheet(mainSheet());
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* gray = new GrayBackgroundWidget(&window);
        gray->setMinimumSize(120, 40);
        auto* button = new StyleSheetPushButton(QStringLiteral("Connect"), &window);
        layout->addWidget(gray);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage grayImage = gray->grab().toImage();
        QCOMPARE(grayImage.pixelColor(grayImage.width() / 2, grayImage.height() / 2), QColor("#292d36"));
        const QImage buttonImage = button->grab().toImage();
        // Taken 12 pixels from the left edge, because the middle of a button normally carries its
        // caption.
        QCOMPARE(buttonImage.pixelColor(12, buttonImage.height() / 2), QColor("#15181d"));
        QCOMPARE(button->font().pixelSize(), 16);
        QVERIFY(button->font().bold());
        Shots::save(&window, QStringLiteral("smallwidgets"));
    }

    void vekWidgetsLoadsTheIconFont()
    {
        // In place before the object is built, so a complaint about the font file during
        // construction is caught.
        LogCapture log;
        VekWidgets widgets;
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("FontAwesome")));
        QVERIFY(log.matching(QStringLiteral("fontawesome.ttf")).isEmpty());
        // The glyphs the screens write: check, spinner, circle, chevron.
        const QFontMetrics metrics(QFont(QStringLiteral("FontAwesome")));
        // These code points lie in Unicode's Private Use Area, where an ordinary text font
        // normally has no glyph. On failure the code is printed in hexadecimal.
        for (char32_t glyph : {0xf00cu, 0xf110u, 0xf111u, 0xf077u, 0xf0c9u, 0xf013u})
            QVERIFY2(metrics.inFontUcs4(glyph), qPrintable(QString::number(glyph, 16)));
    }
};

// The moc include that follows is needed because the class with Q_OBJECT is declared in this
// source file.
HALVOREN_TEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
